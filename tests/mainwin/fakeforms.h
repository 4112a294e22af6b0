#pragma once
// Stand-in forms registered under the menu numbers, so the main window has something to open.

#include "shell/formregistry.h"
#include "shell/mainwin/menudata.h"

#include <QDialog>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace kvtest {

struct FakeCounts {
    static inline int created = 0;
    static inline int modalShown = 0;
};

class FakeListForm : public QWidget {
public:
    explicit FakeListForm(const QString &title) { setWindowTitle(title); ++FakeCounts::created; }
};

// Closes itself as soon as it is shown modally.
class FakeDialog : public QDialog {
public:
    FakeDialog(const QString &title, QWidget *parent) : QDialog(parent) { setWindowTitle(title); }
protected:
    void showEvent(QShowEvent *e) override
    {
        QDialog::showEvent(e);
        ++FakeCounts::modalShown;
        QTimer::singleShot(0, this, &QDialog::reject);
    }
};

// The modal items of the menu; the about box (906) is the real one.
inline const QSet<int> kModalNumbers{300, 308, 309, 310, 312, 802, 901};
// Left without a form, so their items must stay disabled for everybody.
inline const QSet<int> kUnregistered{314, 648};

inline void registerFakeForms()
{
    for (const kv::MenuItemDef &d : kv::MainMenuItems()) {
        if (d.className.isEmpty() || kUnregistered.contains(d.number) || d.number == 906)
            continue;
        const QString title = d.caption;
        if (kModalNumbers.contains(d.number))
            kv::FormRegistry::instance().add(d.number, d.className, kv::OpenKind::Modal,
                                             [title](QWidget *p) { return new FakeDialog(title, p); });
        else
            kv::FormRegistry::instance().add(d.number, d.className, kv::OpenKind::MdiChild,
                                             [title](QWidget *) { return new FakeListForm(title); });
    }
}

} // namespace kvtest
