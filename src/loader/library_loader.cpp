#include "loader/library_loader.h"

#include <dlfcn.h>

namespace vx {

void* OpenSystemLibrary(const char* soname, const char* package, std::string* error,
                        LibraryScope scope) {
    // A bare soname: the dynamic loader's own search, as for a linked library; never a path
    // from the command line. Kept open for the rest of the run.
    void* handle =
        ::dlopen(soname, RTLD_NOW | (scope == LibraryScope::Global ? RTLD_GLOBAL : RTLD_LOCAL));
    if (!handle && error) {
        const char* why = ::dlerror();
        *error = std::string("cannot load ") + soname + " (install the package " + package + ")" +
                 (why ? std::string(": ") + why : std::string());
    }
    return handle;
}

void* FindLibraryFunction(void* handle, const char* name, std::string* missing) {
    void* function = ::dlsym(handle, name);
    if (!function) *missing += missing->empty() ? std::string(name) : std::string(", ") + name;
    return function;
}

std::string LackingFunctions(const char* soname, const char* package, const std::string& missing) {
    return std::string(soname) + " lacks " + missing + ": is the package " + package + " too old?";
}

}  // namespace vx
