#pragma once
// GoodsLineInsert: how a chosen goods becomes a new line of an entry form, for every document type
// from its descriptor (layout, price by PriceSource with the type's fallback, duplicate question or
// refusal, the document number on modify forms).

#include "masterdata/goods/picker/goodslinetarget.h"
#include "stock/family/documenttype.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <stdexcept>

namespace kv {

// The line dataset of an entry form (its ClientDataSet1 and Edit6), as pickers write into it.
class LineSet {
public:
    using Fields = QList<QPair<QString, QVariant>>;  // in the order they are written
    virtual ~LineSet() = default;
    // The first line whose goods code equals spbh, ignoring letter case; -1 when none.
    virtual int locateGoods(const QString &spbh) const = 0;
    virtual void setCurrentLine(int line) = 0;
    // Appends one line, writes the fields in order and posts it, running the form's line rules.
    // A refused line is not left behind; throws LineRefused with the rule's message.
    virtual void appendLine(const Fields &fields) = 0;
    // The document number shown by the modify form (Edit6); empty on an add form.
    virtual QString documentNumber() const = 0;
};

class LineRefused : public std::runtime_error {
public:
    explicit LineRefused(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }
private:
    QString m_message;
};

class GoodsLineInsert : public GoodsLineTarget {
public:
    // One per entry form: the add form serves b and b+1, the modify form b+2 and b+3.
    GoodsLineInsert(const DocumentType &type, bool modifyForm, LineSet &lines);

    // Registers this target for the form's two modes.
    void bindTo(GoodsPick &pick);
    void unbindFrom(GoodsPick &pick);
    bool serves(int mode) const;

    bool insertGoods(int mode, const GoodsRow &goods) override;

    // The fields a pick writes, in order, for a type and kind (the layout plus djbh on modify).
    static LineSet::Fields lineFields(const DocumentType &type, EntryKind kind, const GoodsRow &goods,
                                      const QString &priceSource, const QString &documentNumber);
    // The goods' price column for a PriceSource text, or the fallback column.
    static QString priceColumn(const QString &priceSource, const QString &fallback);
    static QVariant priceOf(const GoodsRow &goods, const QString &priceSource, const QString &fallback);

    const DocumentType &type() const { return m_type; }

private:
    const DocumentType &m_type;
    bool m_modify;
    LineSet &m_lines;
};

} // namespace kv
