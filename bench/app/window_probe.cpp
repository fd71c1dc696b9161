// Starts the program on an X server and measures it from outside: the time until its window is
// mapped, its CPU use while it captures, its resident memory, and a screenshot of the screen.
//
//   window_probe [--title T] [--settle S] [--cpu-seconds N] [--shot FILE] -- PROGRAM ARGS...
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Any property type is accepted, so a title stored as STRING or as UTF8_STRING comes back alike as
// raw bytes. The length 1024 counts 32-bit units, which caps the value at 4096 bytes. An absent
// property gives an empty string.
std::string Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t atom) {
    auto cookie = xcb_get_property(c, 0, w, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (!reply) return {};
    std::string value(static_cast<const char*>(xcb_get_property_value(reply)),
                      static_cast<size_t>(xcb_get_property_value_length(reply)));
    free(reply);
    return value;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    // The 0 lets the server create the atom when no client has used the name yet, so the lookup
    // does not depend on a window manager running.
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// A viewable window with this title, searched two levels deep (a window manager reparents).
bool TitledWindowMapped(xcb_connection_t* c, xcb_window_t root, const std::string& title,
                        xcb_atom_t netName, int depth) {
    // With depth 1 the search covers the root's children and their children, and the call with
    // depth 0 goes no deeper.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return false;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    const int n = xcb_query_tree_children_length(tree);
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
        const std::string name = Property(c, kids[i], netName);
        const std::string wmName = Property(c, kids[i], XCB_ATOM_WM_NAME);
        if (name == title || wmName == title) {
            auto* attr =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
            // Viewable means the window and all its ancestors are mapped. A titled window that is
            // not there yet leaves found false, and the loop goes on to its siblings.
            found = attr && attr->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attr);
        } else if (depth > 0) {
            found = TitledWindowMapped(c, kids[i], title, netName, depth - 1);
        }
    }
    // The kids array lies inside this reply, so it is freed only after the loop.
    free(tree);
    return found;
}

// CPU time of every thread of a process so far, in seconds: the kernel's run times in
// nanoseconds, where the clock ticks of /proc/PID/stat are too coarse for a fraction of a percent.
double CpuSeconds(pid_t pid) {
    double sum = 0;
    std::error_code ec;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    // With the error code a process that is already gone gives an empty range and a sum of 0
    // instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream in(entry.path() / "schedstat");
        double ns = 0;
        // The first number in schedstat is the time spent running. A thread that ended since the
        // listing fails the read and is skipped.
        if (in >> ns) sum += ns * 1e-9;
    }
    return sum;
}

// Returns the rest of the line after the colon, with its leading blanks and the kB unit, ready for
// printing, or "?" when the key or the process is missing.
std::string StatusField(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return line.substr(key.size() + 1);
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    std::string title = "Vextrion (Tessaquin)", shot;
    double settle = 3.0, cpuSeconds = 60.0;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string a = argv[i];
        // An option in last place has no value to take; leaving here makes the check after the
        // loop print the usage.
        if (i + 1 >= argc) break;
        if (a == "--title")
            title = argv[++i];
        else if (a == "--settle")
            settle = std::atof(argv[++i]);
        else if (a == "--cpu-seconds")
            cpuSeconds = std::atof(argv[++i]);
        else if (a == "--shot")
            shot = argv[++i];
    }
    if (i + 1 >= argc) {
        std::fprintf(stderr, "usage: window_probe [options] -- PROGRAM ARGS...\n");
        return 2;
    }
    // The strings stay in argv, and execv needs the closing null pointer. It does not search PATH,
    // so PROGRAM must be a path.
    std::vector<char*> args(argv + i + 1, argv + argc);
    args.push_back(nullptr);

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "window_probe: no X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t netName = Atom(c, "_NET_WM_NAME");

    // Taken before the fork, so the figure includes creating the process and loading the program.
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(args[0], args.data());
        // Leaves without running the exit handlers or flushing the stdio buffers inherited from
        // the parent.
        _exit(127);
    }
    // Stays negative when the child ends early or 20 seconds pass without the window.
    double shownMs = -1;
    while (Clock::now() - t0 < std::chrono::seconds(20)) {
        if (TitledWindowMapped(c, root, title, netName, 1)) {
            shownMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;
        // The pause bounds how finely the start time is resolved, and keeps the polling from
        // taking a core from the program being timed.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("start_to_window_shown_ms %.1f\n", shownMs);
    if (shownMs < 0) {
        kill(pid, SIGKILL);
        return 1;
    }

    // Keeps the work of starting up out of the CPU figure.
    std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    const double before = CpuSeconds(pid);
    const auto c0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(cpuSeconds));
    const double cpu = CpuSeconds(pid) - before;
    const double wall = std::chrono::duration<double>(Clock::now() - c0).count();
    // For example, 0.3 s of CPU time over 60 s gives 0.5; several busy threads can exceed 100.
    std::printf("cpu_percent_of_one_core %.3f (over %.1f s)\n", 100.0 * cpu / wall, wall);
    std::printf("VmRSS %s\nVmHWM %s\n", StatusField(pid, "VmRSS").c_str(),
                StatusField(pid, "VmHWM").c_str());

    // Qt starts only now, after the measurements, so its own start-up does not compete with the
    // program while it is timed.
    if (!shot.empty()) {
        int qargc = 1;
        char name[] = "window_probe";
        char* qargv[] = {name, nullptr};
        QGuiApplication app(qargc, qargv);
        const bool saved =
            QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(shot));
        std::printf("screenshot %s %s\n", shot.c_str(), saved ? "saved" : "FAILED");
    }

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // Prints -1 when the signal itself ended the program, otherwise the program's own exit code.
    std::printf("exit_after_SIGTERM %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    xcb_disconnect(c);
    return 0;
}
