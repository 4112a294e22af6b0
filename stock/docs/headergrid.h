#pragma once
// The header of an entry form: captions beside their boxes in pairs, in the order placed, as many
// pairs to a row as the form's width lets every box show what it typically holds. A narrow window
// gets more rows instead of boxes too short for a name or a code.

#include <QList>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace kv {

class HeaderGrid : public QWidget {
public:
    explicit HeaderGrid(QWidget *parent);

    // A caption and its box, `pairs` wide (the box spans the rest), on a row of its own when
    // `newRow`; wider than the row, it takes the row.
    void add(QLabel *label, QWidget *box, int pairs = 1, bool newRow = false);
    // After the last add, with every caption's and box's look set: each arrangement's width, up
    // to `maxPairs` to a row, the form as it is meant to be seen.
    void settle(int maxPairs);

    // The room for `sample` in `box`'s text (a line edit, an editable drop-down or a date box,
    // directly or as the box's QLineEdit): its minimum width.
    static void fitText(QWidget *box, const QString &sample);
    // What boxes typically hold: ideographs of a name, a code of ten characters, a barcode of
    // thirteen digits (EAN-13), a date.
    static QString ideographs(int n);
    static QString code();
    static QString barcode();
    static QString date();

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Item {
        QLabel *label;
        QWidget *box;
        int pairs;
        bool newRow;
    };
    void arrange(int pairs);
    int pairsFor(int width) const;

    QGridLayout *m_grid;
    QList<Item> m_items;
    int m_pairs = 0;
    QList<int> m_minWidth;  // by pairs to a row, from one
};

} // namespace kv
