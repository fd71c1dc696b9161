/*
 * Picks one of two languages from an option or else from the locale variables, with the decision
 * kept apart from reading the environment.
 */
#include "cli/language.h"

#include <cstdlib>

namespace vx {

// Any other option text, empty or unknown, is no error: it leaves the choice to the locale.
Language ChooseLanguage(std::string_view option, const char* lcAll, const char* lcMessages,
                        const char* lang) {
    if (option == "ja") return Language::Japanese;
    if (option == "en") return Language::English;
    // With LC_ALL empty, LC_MESSAGES unset and LANG "de_DE.UTF-8", the loop settles on LANG and
    // the result is English.
    std::string_view locale;
    for (const char* v : {lcAll, lcMessages, lang}) {
        if (v && *v) {
            locale = v;
            break;
        }
    }
    // The program's own texts are the Japanese ones; the plain C locale keeps them.
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.substr(0, 2) == "C." ||
        locale.substr(0, 2) == "ja")
        return Language::Japanese;
    return Language::English;
}

Language LanguageNow(std::string_view option) {
    return ChooseLanguage(option, std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                          std::getenv("LANG"));
}

}  // namespace vx
