#pragma once
// A fake entry form for the line pickers: a line set that records what is appended, and a target
// of any document type, add or modify side.

#include "stock/pickers/linepick.h"

#include <QStringList>

namespace pickfx {

class FakeLines : public kv::LineSet {
public:
    QList<Fields> appended;
    QStringList codes;         // spbh of the lines, in order
    int current = -1;
    QString number;            // Edit6
    QString refuse;            // when set, the line rules refuse every line with this message

    int locateGoods(const QString &spbh) const override
    {
        for (int i = 0; i < codes.size(); ++i)
            if (codes[i].compare(spbh, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    void setCurrentLine(int line) override { current = line; }
    void appendLine(const Fields &fields) override
    {
        if (!refuse.isEmpty())
            throw kv::LineRefused(refuse);
        appended << fields;
        for (const auto &f : fields)
            if (f.first == QLatin1String("spbh"))
                codes << f.second.toString();
    }
    QString documentNumber() const override { return number; }

    QStringList names(int line) const
    {
        QStringList n;
        for (const auto &f : appended.at(line))
            n << f.first;
        return n;
    }
    QString value(int line, const QString &field) const
    {
        for (const auto &f : appended.at(line))
            if (f.first == field)
                return f.second.toString();
        return QStringLiteral("<absent>");
    }
};

class FakeTarget : public kv::LinePickTarget {
public:
    FakeTarget(const QString &code, bool modify) : m_type(kv::DocumentTypes::get(code)), m_modify(modify) {}
    const kv::DocumentType &documentType() const override { return m_type; }
    bool isModifyForm() const override { return m_modify; }
    kv::LineSet &lineSet() override { return lines; }
    QString warehouseName() const override { return warehouse; }
    QString partnerCode() const override { return partner; }

    FakeLines lines;
    QString warehouse, partner;
private:
    const kv::DocumentType &m_type;
    bool m_modify;
};

} // namespace pickfx
