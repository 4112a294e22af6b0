#pragma once
// Fake entry forms for the pickers' tests, of any document type, add or modify side: a line set that
// records what is appended, the target of the line pickers (pickfx) and the target of the source
// pickers (srcfx), whose header boxes record what the picker wrote.

#include "stock/pickers/linepick.h"
#include "stock/sources/sourcecopy.h"

#include <QStringList>

namespace kvfx {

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
    // The text of a written field; "<absent>" when the line has no such field.
    QString value(int line, const QString &field) const
    {
        for (const auto &f : appended.at(line))
            if (f.first == field)
                return f.second.toString();
        return QStringLiteral("<absent>");
    }
};

} // namespace kvfx

namespace pickfx {

using kvfx::FakeLines;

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

namespace srcfx {

using kvfx::FakeLines;

class FakeTarget : public kv::SourceCopyTarget {
public:
    FakeTarget(const QString &code, bool modify) : m_type(kv::DocumentTypes::get(code)), m_modify(modify) {}
    FakeLines lines;
    QString partner, warehouse, contact, department, phone, remark;
    QDateTime date;
    QDate term;
    bool termTicked = false;
    int partnerExits = 0;
    QStringList calls;  // the header writes in order

    const kv::DocumentType &documentType() const override { return m_type; }
    bool isModifyForm() const override { return m_modify; }
    kv::LineSet &lineSet() override { return lines; }
    QString partnerCode() const override { return partner; }
    void setPartnerCode(const QString &code) override
    {
        partner = code;
        ++partnerExits;
        // PartnerCodeExit empties the contact of a new partner.
        contact.clear();
        department.clear();
        phone.clear();
        calls << QStringLiteral("partner");
    }
    QString warehouseName() const override { return warehouse; }
    void setWarehouseName(const QString &name) override { warehouse = name; calls << QStringLiteral("warehouse"); }
    void setDocumentDate(const QDateTime &kdrq) override { date = kdrq; calls << QStringLiteral("date"); }
    void setTerm(const QDate &d, bool ticked) override { term = d; termTicked = ticked; calls << QStringLiteral("term"); }
    void setContact(const QString &c, const QString &d, const QString &p) override
    {
        contact = c;
        department = d;
        phone = p;
        calls << QStringLiteral("contact");
    }
    void setRemark(const QString &r) override { remark = r; calls << QStringLiteral("remark"); }

private:
    const kv::DocumentType &m_type;
    bool m_modify;
};

} // namespace srcfx
