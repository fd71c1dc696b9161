/*
 * Turns the program's UTF-8 source texts into the texts it shows, through one application-wide
 * translator whose pointer doubles as the language switch. While the pointer is null, the text
 * functions hand the source back unchanged. Once installed, UiText asks Qt directly, while
 * UiMessage falls back from the whole message to its leading part.
 */
#include "settings/dialog/ui_text.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTranslator>
#include <string>

namespace vx {

namespace {

QTranslator* translator = nullptr;

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The translation, or a null string when there is none.
QString Lookup(const QString& source) {
    const QByteArray bytes = source.toUtf8();
    const QString out = QCoreApplication::translate(kTextContext, bytes.constData());
    // Qt returns the source when it finds no entry, so a translation equal to its source counts as
    // missing too.
    return out == source ? QString() : out;
}

}  // namespace

bool EnglishTextsInstalled() {
    return translator != nullptr;
}

QString UiText(std::string_view source) {
    if (source.empty() || !EnglishTextsInstalled()) return Utf8(source);
    return QCoreApplication::translate(kTextContext, std::string(source).c_str());
}

QString UiMessage(std::string_view text) {
    const QString whole = Utf8(text);
    if (whole.isEmpty() || !EnglishTextsInstalled()) return whole;
    if (QString t = Lookup(whole); !t.isNull()) return t;
    // "X (-5)" splits into "X" and " (-5)"; the dot option lets X contain line breaks.
    static const QRegularExpression kCode(QStringLiteral("^(.*)( \\(-?\\d+\\))$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    if (const auto m = kCode.match(whole); m.hasMatch()) {
        if (QString t = Lookup(m.captured(1)); !t.isNull()) return t + m.captured(2);
    }
    // The tail keeps its ": " and stays untranslated; a colon at position 0 leaves no head to look
    // up.
    if (const qsizetype colon = whole.indexOf(QStringLiteral(": ")); colon > 0) {
        if (QString t = Lookup(whole.left(colon)); !t.isNull()) return t + whole.mid(colon);
    }
    return whole;
}

void RemoveEnglishTexts() {
    if (!translator) return;
    QCoreApplication::removeTranslator(translator);
    delete translator;
    translator = nullptr;
}

bool InstallEnglishTexts() {
    if (translator) return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral(":/i18n/vextrion_en.qm"))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    // Set only after a successful load, so a failed call can be repeated.
    translator = t;
    return true;
}

}  // namespace vx
