/*
 * Words the problems found in a data file for the user: ProblemText makes one sentence from a
 * problem's kind, filling in its line, detail or count where that kind's sentence has a place for
 * it, and ProblemsText joins the sentences of a list.
 */
#include "app/history_texts.h"

#include <QStringList>

#include "settings/dialog/ui_text.h"

namespace vx {

QString ProblemText(const DataProblem& p) {
    using K = DataProblem::Kind;
    const QString line = QString::number(p.line);
    const QString detail = QString::fromStdString(p.detail);
    switch (p.kind) {
        case K::CannotOpen:
            return UiText("開けません: %1").arg(detail);
        case K::NotPlainFile:
            return UiText("通常のファイルではありません");
        case K::TooLarge:
            return UiText("64 MiB を超えています");
        case K::Empty:
            return UiText("空のファイルです");
        case K::NotDataFile:
            return UiText("計測データのファイルではありません（1行目 %1）").arg(detail);
        case K::NewerColumns:
            return UiText("新しい版の列 %1 個は読みません").arg(p.count);
        case K::CutShort:
            return UiText("%1 行目: 途中で切れています").arg(line);
        case K::TooFewColumns:
            return UiText("%1 行目: 列が足りません").arg(line);
        case K::TooManyColumns:
            return UiText("%1 行目: 列が多すぎます").arg(line);
        case K::BadTime:
            // Both markers are filled in one pass, so a percent sign in the file's own text is not
            // taken for a marker.
            return UiText("%1 行目: 時刻 %2 が読めません").arg(line, detail);
        case K::BadNumber:
            return UiText("%1 行目: %2 が数値ではありません").arg(line, detail);
        case K::LineTooLong:
            return UiText("%1 行目: 長すぎます").arg(line);
        case K::NoRows:
            return UiText("読める1分間のデータがありません");
        case K::More:
            return UiText("ほか %1 件").arg(p.count);
    }
    // Reached only by a value outside the listed kinds, which gives an empty text.
    return {};
}

// The separator stands only between sentences; an empty list gives an empty text.
QString ProblemsText(const std::vector<DataProblem>& problems, const QString& separator) {
    QStringList texts;
    for (const DataProblem& p : problems) texts << ProblemText(p);
    return texts.join(separator);
}

}  // namespace vx
