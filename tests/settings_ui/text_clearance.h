#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace vx::test {

// What a text needs from its left edge: a label's, check box's or radio button's size hint; a
// frame's caption with its indent and some of the frame line after it.
inline int TextNeed(QWidget* w) {
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->fontMetrics().horizontalAdvance(g->title()) + 16;
    return w->sizeHint().width();
}

inline bool ShowsText(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return !l->text().isEmpty();
    return qobject_cast<QAbstractButton*>(w) && !qobject_cast<QPushButton*>(w);
}

// The middle rows of a text `width` wide, where its glyphs are whatever the box's height.
inline QRect Core(QWidget* w, int width) {
    return QRect(w->x(), w->y() + w->height() / 2 - 3, width, 6);
}

// Every text on `page` lies clear of the other controls and inside the frame it starts in, and
// every frame's caption fits the frame.
inline void ExpectTextsInTheClear(QWidget* page) {
    const std::string where = page->objectName().toStdString();
    QList<QWidget*> controls;
    for (QObject* o : page->children())
        if (auto* w = qobject_cast<QWidget*>(o)) controls << w;
    for (QWidget* w : controls) {
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            EXPECT_LE(TextNeed(g), g->width()) << where << ": " << g->title().toStdString();
            continue;
        }
        if (!ShowsText(w)) continue;
        const QRect text = Core(w, std::max(w->width(), TextNeed(w)));
        const std::string name = where + ": " + w->objectName().toStdString() + " at " +
                                 std::to_string(w->x()) + "," + std::to_string(w->y());
        for (QWidget* other : controls) {
            if (other == w) continue;
            if (qobject_cast<QGroupBox*>(other)) {
                if (other->geometry().contains(w->pos())) {
                    EXPECT_LE(text.right(), other->geometry().right() - 2) << name;
                }
            } else {
                const QRect covers =
                    ShowsText(other) ? Core(other, other->width()) : other->geometry();
                EXPECT_FALSE(text.intersects(covers))
                    << name << " runs under " << other->objectName().toStdString();
            }
        }
    }
}

}  // namespace vx::test
