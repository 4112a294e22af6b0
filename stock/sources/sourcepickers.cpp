/*
 * Connects the source pickers with the entry forms that open them. A registered opener calls
 * SourcePickerForms::open, which records the caller's mode, finds or creates the picker, binds it
 * to the form and shows it modally. The picker and the copy target are both children of the form:
 * later openings find them again by object name, and they are freed with the form.
 */
#include "stock/sources/sourcepickers.h"

#include "platform/dbfailure.h"
#include "shell/session.h"
#include "stock/docs/documententryform.h"
#include "stock/docs/documenthooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

namespace kv {

namespace {

// An entry form as the target protocol sees it: its named boxes and its line set.
class EntryFormSourceTarget : public QObject, public SourceCopyTarget {
public:
    // The form becomes the parent, so it owns this object and the m_form reference holds for as
    // long as the object is in use.
    explicit EntryFormSourceTarget(DocumentEntryForm &form) : QObject(&form), m_form(form)
    {
        // targetOf finds the object by this name. The class has no Q_OBJECT of its own, so
        // findChild cannot tell it from another QObject by type, and no other direct child of the
        // form may bear the name.
        setObjectName(QStringLiteral("SourceCopyTarget"));
    }
    const DocumentType &documentType() const override { return m_form.type(); }
    bool isModifyForm() const override { return m_form.mode() == DocumentEntryForm::Mode::Modify; }
    LineSet &lineSet() override { return m_form.lines(); }
    // Boxes are looked up by name at each call. A form without the box gives an empty text here,
    // and the setters then do nothing.
    QString partnerCode() const override
    {
        auto *e = qobject_cast<QLineEdit *>(m_form.control(QStringLiteral("Edit3")));
        return e ? e->text() : QString();
    }
    void setPartnerCode(const QString &code) override
    {
        auto *e = qobject_cast<QLineEdit *>(m_form.control(QStringLiteral("Edit3")));
        if (!e)
            return;
        e->setText(code);
        // setText does not emit editingFinished, so the work done on leaving the box has to be
        // started by hand.
        m_form.partnerCodeExit();
    }
    QString warehouseName() const override
    {
        auto *c = qobject_cast<QComboBox *>(m_form.control(QStringLiteral("ComboBox1")));
        return c ? c->currentText() : QString();
    }
    void setWarehouseName(const QString &name) override
    {
        // In a box that is not editable, setCurrentText selects a matching entry and changes
        // nothing when there is none.
        if (auto *c = qobject_cast<QComboBox *>(m_form.control(QStringLiteral("ComboBox1"))))
            c->setCurrentText(name);
    }
    void setDocumentDate(const QDateTime &kdrq) override
    {
        // An invalid source date leaves the form's own date standing.
        if (auto *d = qobject_cast<QDateTimeEdit *>(m_form.control(QStringLiteral("DateTimePicker1"))); d && kdrq.isValid())
            d->setDate(kdrq.date());
    }
    // Tick and date are set independently, so an unticked term still receives its date.
    void setTerm(const QDate &date, bool ticked) override
    {
        if (auto *t = qobject_cast<QCheckBox *>(m_form.control(QStringLiteral("DateTimePicker3Check"))))
            t->setChecked(ticked);
        if (auto *d = qobject_cast<QDateTimeEdit *>(m_form.control(QStringLiteral("DateTimePicker3"))))
            d->setDate(date);
    }
    void setContact(const QString &contact, const QString &department, const QString &phone) override
    {
        // The contact first: choosing it refills department and telephone, which the source then overrides.
        if (auto *c = qobject_cast<QComboBox *>(m_form.control(QStringLiteral("ComboBox51"))))
            c->setCurrentText(contact);
        if (auto *e = qobject_cast<QLineEdit *>(m_form.control(QStringLiteral("Edit56"))))
            e->setText(department);
        if (auto *e = qobject_cast<QLineEdit *>(m_form.control(QStringLiteral("Edit58"))))
            e->setText(phone);
    }
    void setRemark(const QString &remark) override
    {
        if (auto *e = qobject_cast<QLineEdit *>(m_form.control(QStringLiteral("Edit10"))))
            e->setText(remark);
    }
    QWidget *window() const override { return &m_form; }

private:
    DocumentEntryForm &m_form;
};

} // namespace

// Returns a reference to one function shared by the whole program; assigning to it changes every
// later opening until it is set back.
std::function<void(QDialog &)> &SourcePickerForms::showModal()
{
    static std::function<void(QDialog &)> f = [](QDialog &d) { d.exec(); };
    return f;
}

// Searches direct children only, so each form finds its own picker and not one held by a nested
// window. Returns null for a null opener.
SourcePicker *SourcePickerForms::pickerOf(QWidget *opener, const DocumentType &source)
{
    return opener ? opener->findChild<SourcePicker *>(SourcePicker::formName(source), Qt::FindDirectChildrenOnly) : nullptr;
}

SourceCopyTarget &SourcePickerForms::targetOf(DocumentEntryForm &form)
{
    if (auto *t = form.findChild<EntryFormSourceTarget *>(QStringLiteral("SourceCopyTarget"), Qt::FindDirectChildrenOnly))
        return *t;
    // Not a leak: the constructor makes the form its parent, and the next call finds it by name.
    return *new EntryFormSourceTarget(form);
}

void SourcePickerForms::open(const DocumentType &source, DocumentEntryForm &form, Database &db, int mode)
{
    SourcePicker *picker = pickerOf(&form, source);
    // The opener's guard.
    guarded(&form, [&] {
        // Must be set before the window is shown, because choose and chooseAll read CallerCode[1]
        // at the moment of copying.
        CallerCode.CallerCode[1] = mode;
        if (!picker)
            picker = new SourcePicker(source, db, &form);
        // Repeated at every opening, since a reused picker may be opened with another mode: first
        // 1, then 2, say.
        picker->copy().setTarget(mode, &targetOf(form));
        showModal()(*picker);
    });
}

QList<const DocumentType *> SourcePickerForms::sources()
{
    QList<const DocumentType *> out;
    // The result points at the entries of DocumentTypes::all() themselves, not at copies. A type
    // with an empty copiedInto gets no picker.
    for (const DocumentType &t : DocumentTypes::all())
        if (!t.copiedInto.isEmpty())
            out << &t;
    return out;
}

void registerSourcePickers()
{
    for (const DocumentType *source : SourcePickerForms::sources()) {
        const QString code = source->code;
        // The code is captured by value and the type is looked up again at each call, so the
        // registration does not depend on the loop's pointer.
        SourcePickers::registerPicker(code, [code](const SourcePickerCall &call) {
            if (!call.form)
                return;
            SourcePickerForms::open(DocumentTypes::get(code), *call.form, call.form->database(), call.callerMode);
        });
    }
}

} // namespace kv
