/*
 * Carries the partner's queries, its save and delete rules, and the look-up of a typed code for
 * other forms. Entries and contacts travel as structs and become maps keyed by column name when
 * they meet the database, with partnerTable() describing the partner columns for reading, writing
 * and length checks. add and modify test everything they can first, then write contacts and
 * partner in one transaction and read the partner row back before committing. A refusal is
 * returned as a SaveResult with a message and, where one applies, the field to focus.
 * PartnerDataset fills the contact grid from the same contact query.
 */
#include "partnerrules.h"

#include "masterdata/lists/codetree.h"
#include "masterdata/lists/mastercode.h"
#include "platform/dbfailure.h"
#include "schema/schema.h"
#include "platform/nextrow.h"

#include <QHash>
#include <QSet>

namespace kv::partners {

const masterlist::MasterTable &partnerTable()
{
    // The members are set by position: table, fields, then the code, name, tree and stop columns
    // and the order. flbh as tree column makes the category tree filter the list, and the empty
    // order leaves the code's order.
    static const masterlist::MasterTable t{
        QStringLiteral("sp_wldwb"),
        {QStringLiteral("wldwbh"), QStringLiteral("wldwmc"), QStringLiteral("flbh"), QStringLiteral("flmc"), QStringLiteral("dz"),
         QStringLiteral("dh"), QStringLiteral("cz"), QStringLiteral("yb"), QStringLiteral("qygm"), QStringLiteral("qyxz"),
         QStringLiteral("dqbh"), QStringLiteral("dqmc"), QStringLiteral("hybh"), QStringLiteral("hymc"), QStringLiteral("jzfs"),
         QStringLiteral("jyzt"), QStringLiteral("jycp"), QStringLiteral("bz"), QStringLiteral("ty")},
        QStringLiteral("wldwbh"), QStringLiteral("wldwmc"), QStringLiteral("flbh"), QStringLiteral("ty"), QString()};
    return t;
}

const QStringList &partnerFields()
{
    return partnerTable().fields;
}

const QStringList &contactFields()
{
    // contactsQuery selects these columns and loadContacts gives them to an empty grid, so a new
    // contact column has to be added here as well as in rowOf and contactOf.
    static const QStringList f{QStringLiteral("id"), QStringLiteral("wldwbh"), QStringLiteral("xm"), QStringLiteral("bm"),
                               QStringLiteral("lxdh"), QStringLiteral("zw"), QStringLiteral("xb"), QStringLiteral("bz")};
    return f;
}

QString partnerLabel(const QString &field)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("wldwbh"), QStringLiteral("往来单位编号")}, {QStringLiteral("wldwmc"), QStringLiteral("往来单位名称")},
        {QStringLiteral("flbh"), QStringLiteral("分类编号")},       {QStringLiteral("flmc"), QStringLiteral("分类名称")},
        {QStringLiteral("dz"), QStringLiteral("地址")},             {QStringLiteral("dh"), QStringLiteral("电话")},
        {QStringLiteral("cz"), QStringLiteral("传真")},             {QStringLiteral("yb"), QStringLiteral("邮编")},
        {QStringLiteral("qygm"), QStringLiteral("企业规模")},       {QStringLiteral("qyxz"), QStringLiteral("企业性质")},
        {QStringLiteral("dqbh"), QStringLiteral("地区编号")},       {QStringLiteral("dqmc"), QStringLiteral("所在地区")},
        {QStringLiteral("hybh"), QStringLiteral("行业编号")},       {QStringLiteral("hymc"), QStringLiteral("所属行业")},
        {QStringLiteral("jzfs"), QStringLiteral("结帐方式")},       {QStringLiteral("jyzt"), QStringLiteral("交易状态")},
        {QStringLiteral("jycp"), QStringLiteral("经营产品")},       {QStringLiteral("bz"), QStringLiteral("备注")},
        {QStringLiteral("ty"), QStringLiteral("停用")}};
    // A field without an entry gets an empty label, since QHash::value returns a
    // default-constructed text.
    return labels.value(field);
}

QString contactLabel(const QString &field)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("wldwbh"), QStringLiteral("往来单位编号")}, {QStringLiteral("xm"), QStringLiteral("姓名")},
        {QStringLiteral("bm"), QStringLiteral("部门")},             {QStringLiteral("lxdh"), QStringLiteral("联系电话")},
        {QStringLiteral("zw"), QStringLiteral("职位")},             {QStringLiteral("xb"), QStringLiteral("性别")},
        {QStringLiteral("bz"), QStringLiteral("备注")}};
    return labels.value(field);
}

const QStringList &companySizes()
{
    // checkEntry does not hold qygm to this list; it tests only the length of the text. The same
    // goes for the company types and trading states below.
    static const QStringList l{QStringLiteral("小型企业"), QStringLiteral("中型企业"), QStringLiteral("大型企业")};
    return l;
}

const QStringList &companyTypes()
{
    static const QStringList l{QStringLiteral("私营企业"), QStringLiteral("国营企业"), QStringLiteral("合资企业"),
                               QStringLiteral("外资企业")};
    return l;
}

const QStringList &tradingStates()
{
    // partnerRowColour compares with 成交 and 终止 as literals, so a text changed here has to be
    // changed there too.
    static const QStringList l{QStringLiteral("未成交"), QStringLiteral("成交"), QStringLiteral("终止")};
    return l;
}

const QStringList &sexes()
{
    // checkContact and the import both test against this list, each letting an empty sex through
    // first.
    static const QStringList l{QStringLiteral("男"), QStringLiteral("女")};
    return l;
}

namespace {

// A "%" or "_" within the text keeps its wildcard meaning: "a_c" becomes "%a_c%" and also finds
// "abc".
QString likeAnywhere(const QString &s) { return QLatin1Char('%') + s + QLatin1Char('%'); }

} // namespace

SqlText openingQuery() { return partnerTable().openingQuery(); }
SqlText allQuery() { return partnerTable().allQuery(); }
SqlText filterQuery(const QString &categoryCode, Status status) { return partnerTable().filterQuery(categoryCode, status); }

SqlText quickSearch(const SqlDialect &d, const QString &code, const QString &name)
{
    // The code must match whole and the name in part, and both must hold when both are given:
    // "P01" and "ab" bind "P01" and "%ab%". Two empty texts leave no condition at all.
    QStringList conds;
    QVariantList params;
    if (!code.isEmpty()) {
        conds << d.ciEquals(QStringLiteral("wldwbh"));
        params << code;
    }
    if (!name.isEmpty()) {
        conds << d.ciLike(QStringLiteral("wldwmc"));
        params << likeAnywhere(name);
    }
    return partnerTable().select(conds, params);
}

SqlText contactsQuery(const QString &wldwbh)
{
    // The id settles the order of contacts with the same name, so they do not change places
    // between loads.
    return {QStringLiteral("select ") + contactFields().join(QStringLiteral(", "))
                + QStringLiteral(" from sp_wldw_lxrb where wldwbh = ? order by ") + SqlDialect::ciOrder(QStringLiteral("xm")) + QStringLiteral(", id"),
            {wldwbh}};
}

SqlText findQuery(const SqlDialect &d, const FindCriteria &c)
{
    // Each helper below adds one condition together with its one value, or neither, which keeps
    // the marks and params in step.
    QStringList conds;
    QVariantList params;
    auto equal = [&](const QString &column, const QString &v) {
        if (v.isEmpty())
            return;
        conds << d.ciEquals(column);
        params << v;
    };
    auto anywhere = [&](const QString &column, const QString &v) {
        if (v.isEmpty())
            return;
        conds << d.ciLike(column);
        params << likeAnywhere(v);
    };
    // The shown text decides whether the condition applies, but the code is what is matched:
    // clearing the name switches it off even if a code remains. Code "02" gives "02%" and so
    // includes the nodes below it. The caller must set both together, as an empty code would leave
    // the pattern "%".
    auto below = [&](const QString &column, const QString &shown, const QString &code) {
        if (shown.isEmpty())
            return;
        conds << column + QStringLiteral(" like ?");
        params << code + QLatin1Char('%');
    };
    equal(QStringLiteral("wldwbh"), c.wldwbh);
    anywhere(QStringLiteral("wldwmc"), c.wldwmc);
    below(QStringLiteral("flbh"), c.category, c.flbh);
    anywhere(QStringLiteral("dz"), c.dz);
    anywhere(QStringLiteral("dh"), c.dh);
    anywhere(QStringLiteral("cz"), c.cz);
    anywhere(QStringLiteral("yb"), c.yb);
    equal(QStringLiteral("qygm"), c.qygm);
    equal(QStringLiteral("qyxz"), c.qyxz);
    below(QStringLiteral("dqbh"), c.region, c.dqbh);
    below(QStringLiteral("hybh"), c.industry, c.hybh);
    equal(QStringLiteral("jzfs"), c.jzfs);
    equal(QStringLiteral("jyzt"), c.jyzt);
    anywhere(QStringLiteral("jycp"), c.jycp);
    anywhere(QStringLiteral("bz"), c.bz);
    // This is matched against the stored mark, "Y" or "N"; an empty text finds partners in either
    // state.
    equal(QStringLiteral("ty"), c.ty);
    return partnerTable().select(conds, params);
}

// ---- rows ----

QVariantMap rowOf(const Contact &c, const QString &wldwbh)
{
    QVariantMap m{{QStringLiteral("xm"), c.xm}, {QStringLiteral("bm"), c.bm},   {QStringLiteral("lxdh"), c.lxdh},
                  {QStringLiteral("zw"), c.zw}, {QStringLiteral("xb"), c.xb},   {QStringLiteral("bz"), c.bz},
                  {QStringLiteral("wldwbh"), wldwbh}};
    // An id of 0 or less means the contact is not stored yet, and it becomes a null value instead
    // of a number.
    m.insert(QStringLiteral("id"), c.id > 0 ? QVariant(c.id) : QVariant());
    return m;
}

Contact contactOf(const QVariantMap &row)
{
    Contact c;
    // A null id reads as 0, so a contact not yet stored survives the way through rowOf and back.
    c.id = row.value(QStringLiteral("id")).toLongLong();
    c.xm = row.value(QStringLiteral("xm")).toString();
    c.bm = row.value(QStringLiteral("bm")).toString();
    c.lxdh = row.value(QStringLiteral("lxdh")).toString();
    c.zw = row.value(QStringLiteral("zw")).toString();
    c.xb = row.value(QStringLiteral("xb")).toString();
    c.bz = row.value(QStringLiteral("bz")).toString();
    return c;
}

ContactCheck checkContact(const Contact &c)
{
    // The tests run in a fixed sequence and the first to fail decides the message and the focus,
    // so an empty name is reported before a wrong sex.
    if (c.xm.isEmpty())
        return {QStringLiteral("姓名不能为空!"), ContactField::Name};
    // splitContactItem takes the first 【 as the start of the id, so a name containing one would be
    // cut in the wrong place.
    if (c.xm.contains(QStringLiteral("【")) || c.xm.contains(QStringLiteral("】")))
        return {QStringLiteral("姓名不能有特殊字符【或】!"), ContactField::Name};
    if (!c.xb.isEmpty() && !sexes().contains(c.xb))
        return {QStringLiteral("没有这个性别,请从下拉框中选择!"), ContactField::Sex};
    // The schema reports an overlong text by throwing; it is caught here so that callers get the
    // same kind of result as from the tests above.
    try {
        schema::checkTextLengths(QStringLiteral("sp_wldw_lxrb"),
                                 {{QStringLiteral("xm"), c.xm}, {QStringLiteral("lxdh"), c.lxdh}, {QStringLiteral("bm"), c.bm},
                                  {QStringLiteral("zw"), c.zw}, {QStringLiteral("xb"), c.xb}, {QStringLiteral("bz"), c.bz}});
    } catch (const schema::TextTooLong &e) {
        static const QHash<QString, ContactField> focus{
            {QStringLiteral("xm"), ContactField::Name}, {QStringLiteral("lxdh"), ContactField::Phone},
            {QStringLiteral("bm"), ContactField::Department}, {QStringLiteral("zw"), ContactField::Post},
            {QStringLiteral("xb"), ContactField::Sex}, {QStringLiteral("bz"), ContactField::Remark}};
        // A column without an entry in the map still gives the message, only without a field to
        // focus.
        return {e.message(), focus.value(e.column, ContactField::None)};
    }
    return {};
}

QVariantMap rowOf(const PartnerEntry &e)
{
    // Every column of partnerTable() has its entry here. One left out would count as unchanged in
    // an update and reach an insert as an invalid value.
    return {{QStringLiteral("wldwbh"), e.wldwbh}, {QStringLiteral("wldwmc"), e.wldwmc},
            {QStringLiteral("flbh"), e.flbh},     {QStringLiteral("flmc"), e.flmc},
            {QStringLiteral("dz"), e.dz},         {QStringLiteral("dh"), e.dh},
            {QStringLiteral("cz"), e.cz},         {QStringLiteral("yb"), e.yb},
            {QStringLiteral("qygm"), e.qygm},     {QStringLiteral("qyxz"), e.qyxz},
            {QStringLiteral("dqbh"), e.dqbh},     {QStringLiteral("dqmc"), e.dqmc},
            {QStringLiteral("hybh"), e.hybh},     {QStringLiteral("hymc"), e.hymc},
            {QStringLiteral("jzfs"), e.jzfs},     {QStringLiteral("jyzt"), e.jyzt},
            {QStringLiteral("jycp"), e.jycp},     {QStringLiteral("bz"), e.bz},
            {QStringLiteral("ty"), e.stopped ? kStopped : kInUse}};
}

PartnerEntry entryOf(const QVariantMap &row)
{
    // A column missing from the row or NULL in it reads as empty text, so a partial row still
    // gives a complete entry.
    auto v = [&](const char *f) { return row.value(QString::fromLatin1(f)).toString(); };
    PartnerEntry e;
    e.wldwbh = v("wldwbh");
    e.wldwmc = v("wldwmc");
    e.flbh = v("flbh");
    e.flmc = v("flmc");
    e.dz = v("dz");
    e.dh = v("dh");
    e.cz = v("cz");
    e.yb = v("yb");
    e.qygm = v("qygm");
    e.qyxz = v("qyxz");
    e.dqbh = v("dqbh");
    e.dqmc = v("dqmc");
    e.hybh = v("hybh");
    e.hymc = v("hymc");
    e.jzfs = v("jzfs");
    e.jyzt = v("jyzt");
    e.jycp = v("jycp");
    e.bz = v("bz");
    // Only the exact mark "Y" means stopped; an empty or different one reads as in use.
    e.stopped = v("ty") == kStopped;
    return e;
}

// ---- rules ----

namespace {

SaveResult refused(const QString &message, Field focus = Field::None)
{
    // ok keeps its default here, which the callers read as a refusal.
    SaveResult r;
    r.message = message;
    r.focus = focus;
    return r;
}

} // namespace

bool PartnerRules::codeExists(const QString &wldwbh)
{
    return partnerTable().codeExists(m_db, wldwbh);
}

bool PartnerRules::settlementExists(const QString &jzfs)
{
    return m_db.keyExists(QStringLiteral("sp_jzfsb"), QStringLiteral("jzfs"), jzfs);
}

bool PartnerRules::treeCodeExists(const QString &table, const QString &column, const QString &code)
{
    // Only the three trees a partner names; the identifiers never come from input.
    static const QSet<QString> known{QStringLiteral("sp_wldwflb.flbh"), QStringLiteral("sp_dqb.dqbh"), QStringLiteral("sp_hyb.hybh")};
    // The names are joined into the statement because identifiers cannot be bound. Throwing
    // DbError sends an unknown pair down the path checkEntry already has for database failures.
    if (!known.contains(table + QLatin1Char('.') + column))
        throw DbError(QStringLiteral("unknown code tree"));
    // The query yields 1 for an existing code and no row otherwise, which shows as an invalid
    // value. The comparison is a plain "=", as the code is expected in its stored spelling.
    return m_db.scalar(QStringLiteral("select 1 from ") + table + QStringLiteral(" where ") + column + QStringLiteral(" = ? limit 1"),
                       {code})
        .isValid();
}

QString PartnerRules::settlementMethodsSql()
{
    return QStringLiteral("select jzfs from sp_jzfsb order by ") + SqlDialect::ciOrder(QStringLiteral("jzfs"));
}


QList<Contact> PartnerRules::contactsOf(const QString &wldwbh)
{
    QList<Contact> out;
    const SqlText q = contactsQuery(wldwbh);
    QSqlQuery r = m_db.exec(q.sql, q.params);
    const RowSet rows = RowSet::fromQuery(r);
    // Values are carried over by field name, so the sequence of columns in the query does not
    // matter to contactOf.
    for (int i = 0; i < rows.size(); ++i) {
        QVariantMap m;
        for (const QString &f : rows.fields)
            m.insert(f, rows.value(i, f));
        out << contactOf(m);
    }
    return out;
}

SaveResult PartnerRules::checkEntry(const PartnerEntry &e, bool withCode)
{
    // The name is tested before the others because it needs no query.
    if (e.wldwmc.isEmpty())
        return refused(QStringLiteral("往来单位名称不能为空!"), Field::Name);
    try {
        // The name tells whether a category was given, but the code is what gets looked up. A name
        // typed without a matching code is therefore refused, and an empty name skips the test.
        // Region and industry follow the same rule.
        if (!e.flmc.isEmpty() && !treeCodeExists(QStringLiteral("sp_wldwflb"), QStringLiteral("flbh"), e.flbh))
            return refused(QStringLiteral("没有这个分类名称!"), Field::Category);
        if (!e.dqmc.isEmpty() && !treeCodeExists(QStringLiteral("sp_dqb"), QStringLiteral("dqbh"), e.dqbh))
            return refused(QStringLiteral("没有这个所在地区!"), Field::Region);
        if (!e.hymc.isEmpty() && !treeCodeExists(QStringLiteral("sp_hyb"), QStringLiteral("hybh"), e.hybh))
            return refused(QStringLiteral("没有这个所属行业!"), Field::Industry);
        if (!e.jzfs.isEmpty() && !settlementExists(e.jzfs))
            return refused(QStringLiteral("没有这个结帐方式,请从下拉框中选择!"), Field::Settlement);
    } catch (const DbError &failure) {
        // A failed query belongs to no field, so the refusal carries no focus.
        return refused(dbFailureText(kSaveError, failure));
    }
    QVariantMap row = rowOf(e);
    // The code is left out when it is still to be drawn or is the stored one; tooLong passes over
    // columns the row lacks.
    if (!withCode)
        row.remove(QStringLiteral("wldwbh"));
    // The result pairs the message with the column. A tree's code and name both lead to the one
    // field the form has for them, so an overlong flbh or flmc focuses Category.
    if (const auto tooLong = partnerTable().tooLong(row); !tooLong.first.isEmpty()) {
        static const QHash<QString, Field> focus{
            {QStringLiteral("wldwbh"), Field::Code},   {QStringLiteral("wldwmc"), Field::Name},
            {QStringLiteral("flbh"), Field::Category}, {QStringLiteral("flmc"), Field::Category},
            {QStringLiteral("dz"), Field::Address},    {QStringLiteral("dh"), Field::Phone},
            {QStringLiteral("cz"), Field::Fax},        {QStringLiteral("yb"), Field::Postcode},
            {QStringLiteral("qygm"), Field::Size},     {QStringLiteral("qyxz"), Field::Type},
            {QStringLiteral("dqbh"), Field::Region},   {QStringLiteral("dqmc"), Field::Region},
            {QStringLiteral("hybh"), Field::Industry}, {QStringLiteral("hymc"), Field::Industry},
            {QStringLiteral("jzfs"), Field::Settlement}, {QStringLiteral("jyzt"), Field::Trading},
            {QStringLiteral("jycp"), Field::Products}, {QStringLiteral("bz"), Field::Remark}};
        return refused(tooLong.first, focus.value(tooLong.second, Field::None));
    }
    SaveResult ok;
    ok.ok = true;
    return ok;
}

void PartnerRules::insertContact(const QString &wldwbh, Contact &c)
{
    // The database assigns the id and returns it from the same statement. It is written into c, so
    // the caller's contact can be matched by id in a later modify.
    QSqlQuery q = m_db.exec(QStringLiteral("insert into sp_wldw_lxrb (wldwbh, xm, bm, lxdh, zw, xb, bz) values (?, ?, ?, ?, ?, ?, ?) "
                                           "returning id"),
                            {wldwbh, c.xm, c.bm, c.lxdh, c.zw, c.xb, c.bz});
    if (nextRow(q))
        c.id = q.value(0).toLongLong();
}

SaveResult PartnerRules::add(const PartnerEntry &entry, const QList<Contact> &contacts, bool autoNumber)
{
    PartnerEntry e = entry;
    e.stopped = false;  // every new partner is in use
    // With automatic numbering a typed code is neither tested nor used, as the drawn number
    // replaces it below.
    if (!autoNumber) {
        if (e.wldwbh.isEmpty())
            return refused(QStringLiteral("往来单位编号不能为空!"), Field::Code);
        try {
            // This early test gives a clear message before anything is written. It cannot rule out
            // the same code arriving before the insert, which the handler at the end deals with.
            if (codeExists(e.wldwbh))
                return refused(QStringLiteral("已经存在这个往来单位编号,请输入另外一个!"), Field::Code);
        } catch (const DbError &failure) {
            return refused(dbFailureText(kSaveError, failure));
        }
    }
    // Only a typed code has its length checked.
    if (SaveResult r = checkEntry(e, !autoNumber); !r.ok)
        return r;
    // A buffer filled by other means than the contact editor is held to the editor's rules.
    for (const Contact &c : contacts)
        if (const ContactCheck k = checkContact(c); !k.ok())
            return refused(k.message, Field::Contacts);
    try {
        // The returns between here and t.commit() leave without committing, so contacts already
        // inserted do not remain without their partner.
        Transaction t(m_db);
        if (autoNumber) {
            // A numbering failure brings its own message, which is shown instead of the general
            // save failure.
            try {
                e.wldwbh = NextMasterCode(m_db, MasterCode::Partner);
            } catch (const MasterCodeError &m) {
                return refused(m.message());
            }
        }
        QList<Contact> stored = contacts;
        // Any id the contact arrives with is discarded. insertContact puts the new one into this
        // copy, and the copies are what the result hands back.
        for (Contact &c : stored) {
            c.id = 0;
            insertContact(e.wldwbh, c);
        }
        partnerTable().insert(m_db, rowOf(e));
        // The list shows the row as stored, read back in the save's transaction.
        const QVariantMap row = partnerTable().storedRow(m_db, e.wldwbh);
        // Without the row read back there is nothing to show in the list, so the save is refused
        // before the commit.
        if (row.isEmpty())
            return refused(kSaveError);
        t.commit();
        SaveResult r;
        r.ok = true;
        r.row = row;
        r.contacts = stored;
        return r;
    } catch (const DbError &failure) {
        // The same code stored by another station since the check: the unique key refused it.
        bool taken = false;
        // The transaction object is already gone when this handler runs, so the look-up stands
        // outside it. If the look-up fails too, its error is dropped and the first failure is
        // reported. A drawn number skips the question, since there is no typed code to correct.
        if (!autoNumber)
            try { taken = codeExists(e.wldwbh); } catch (const DbError &) {}
        return taken ? refused(QStringLiteral("已经存在这个往来单位编号,请输入另外一个!"), Field::Code)
                     : refused(dbFailureText(kSaveError, failure));
    }
}

SaveResult PartnerRules::modify(const QVariantMap &current, const PartnerEntry &entry, const QList<Contact> &original,
                                const QList<Contact> &buffer)
{
    PartnerEntry e = entry;
    e.wldwbh = current.value(QStringLiteral("wldwbh")).toString();  // the code never changes
    // The code's length is not tested, as it comes from the stored row and not from the entry.
    if (SaveResult r = checkEntry(e, false); !r.ok)
        return r;
    for (const Contact &c : buffer)
        if (const ContactCheck k = checkContact(c); !k.ok())
            return refused(k.message, Field::Contacts);
    try {
        Transaction t(m_db);
        QList<Contact> stored;
        try {
            // Contacts are matched by id only; each statement must meet its stored row, so a contact
            // another station removed meanwhile fails the save instead of vanishing silently.
            QHash<qint64, Contact> before;
            for (const Contact &c : original)
                if (c.id > 0)
                    before.insert(c.id, c);
            // The three cases follow from the ids. If the form opened with 5, 6 and 7 and the
            // buffer holds 5 changed, 7 unchanged and one with id 0, then 6 is deleted, 5 updated,
            // 7 left alone and the last inserted.
            QSet<qint64> kept;
            for (const Contact &c : buffer)
                if (c.id > 0)
                    kept.insert(c.id);
            for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
                if (kept.contains(it.key()))
                    continue;
                // The partner's code in the condition keeps an id that belongs to another partner
                // from being deleted.
                if (m_db.execAffected(QStringLiteral("delete from sp_wldw_lxrb where id = ? and wldwbh = ?"), {it.key(), e.wldwbh}) != 1)
                    throw DbError(kContactSaveError);
            }
            // The loop works on copies, so an inserted contact can receive its id while the
            // caller's buffer stays as it was. The copies are collected in the buffer's order.
            for (Contact c : buffer) {
                if (c.id > 0 && before.contains(c.id)) {
                    // An unchanged contact issues no statement; the comparison is with the contact
                    // as the form opened it.
                    if (!(before.value(c.id) == c)
                        && m_db.execAffected(QStringLiteral("update sp_wldw_lxrb set xm = ?, bm = ?, lxdh = ?, zw = ?, xb = ?, bz = ? "
                                                            "where id = ? and wldwbh = ?"),
                                             {c.xm, c.bm, c.lxdh, c.zw, c.xb, c.bz, c.id, e.wldwbh})
                               != 1)
                        throw DbError(kContactSaveError);
                } else {
                    // A positive id that was not among the original contacts also ends here and is
                    // stored as a new contact under a fresh id.
                    c.id = 0;
                    insertContact(e.wldwbh, c);
                }
                stored << c;
            }
        } catch (const DbError &failure) {
            // Caught inside the outer try so that a contact failure gets its own wording, while a
            // failure of the partner row gets the general one.
            return refused(dbFailureText(kContactSaveError, failure));
        }
        // Decided by the stored row: a partner deleted elsewhere meanwhile is not written back.
        if (partnerTable().update(m_db, rowOf(e), current, e.wldwbh) != 1)
            return refused(kSaveError);
        // The columns this save left alone may hold another station's change: the list shows the
        // row as stored, read back in the save's transaction.
        const QVariantMap row = partnerTable().storedRow(m_db, e.wldwbh);
        if (row.isEmpty())
            return refused(kSaveError);
        t.commit();
        SaveResult r;
        r.ok = true;
        r.row = row;
        // These are the buffer's contacts with the new ids filled in, not a second reading as for
        // the partner row.
        r.contacts = stored;
        return r;
    } catch (const DbError &failure) {
        return refused(dbFailureText(kSaveError, failure));
    }
}

bool PartnerRules::linkedToGoods(const QString &wldwbh)
{
    // One link in either table is enough, and the second is queried only when the first has none.
    return m_db.keyExists(QStringLiteral("sp_sp_khb"), QStringLiteral("khbh"), wldwbh)
        || m_db.keyExists(QStringLiteral("sp_sp_gysb"), QStringLiteral("gysbh"), wldwbh);
}

SaveResult PartnerRules::remove(const QString &wldwbh)
{
    try {
        Transaction t(m_db);
        // Tested again inside the transaction: a link made elsewhere since the question still blocks.
        if (linkedToGoods(wldwbh))
            return refused(kLinkedToGoods);
        // The contacts go in the same transaction as their partner, so neither can be deleted
        // without the other. The affected rows are not counted: a partner already removed
        // elsewhere still gives success.
        m_db.exec(QStringLiteral("delete from sp_wldw_lxrb where wldwbh = ?"), {wldwbh});
        m_db.exec(QStringLiteral("delete from sp_wldwb where wldwbh = ?"), {wldwbh});
        t.commit();
    } catch (const DbError &e) {
        return refused(dbFailureText(kDeleteError, e));
    }
    SaveResult ok;
    ok.ok = true;
    return ok;
}

QList<QPair<QString, QString>> PartnerRules::suggestions(const QString &name)
{
    return partnerTable().suggestions(m_db, name);
}

// ---- the documents' look-up ----

QString contactItem(const QString &xm, qint64 id)
{
    // The id makes contacts with the same name distinct: name "A" with id 42 gives "A【42】".
    return xm + QStringLiteral("【") + QString::number(id) + QStringLiteral("】");
}

bool splitContactItem(const QString &item, QString *xm, qint64 *id)
{
    // In "A【42】" the brackets stand at 1 and 4 and the size is 5, so the closing one is last and
    // the two characters from 2 on are the id. Text after the closing bracket, or anything but a
    // number between the two, makes the item invalid.
    const int open = item.indexOf(QStringLiteral("【"));
    const int close = item.indexOf(QStringLiteral("】"), open + 1);
    if (open < 0 || close < 0 || close != item.size() - 1)
        return false;
    bool ok = false;
    const qint64 n = item.mid(open + 1, close - open - 1).toLongLong(&ok);
    if (!ok)
        return false;
    // The results are written only once the whole item has passed, and either pointer may be null.
    if (xm)
        *xm = item.left(open);
    if (id)
        *id = n;
    return true;
}

PartnerLookup PartnerCodeExit(Database &db, const QString &code)
{
    PartnerLookup out;
    // An empty code counts as not found and asks no query. A failing query is not caught here, so
    // its DbError reaches the caller.
    if (code.isEmpty())
        return out;
    QSqlQuery q = db.exec(QStringLiteral("select wldwbh, wldwmc, dz, dh, cz, ty from sp_wldwb where ")
                              + db.dialect().ciEquals(QStringLiteral("wldwbh")) + QStringLiteral(" limit 1"),
                          {code});
    if (!nextRow(q))
        return out;
    out.found = true;
    // The typed code may differ in letter case, so the caller gets the stored spelling back. The
    // contact query below needs it as well, since it compares with a plain "=".
    out.wldwbh = q.value(0).toString();
    out.wldwmc = q.value(1).toString();
    out.dz = q.value(2).toString();
    out.dh = q.value(3).toString();
    out.cz = q.value(4).toString();
    out.stopped = q.value(5).toString() == kStopped;
    QSqlQuery c = db.exec(QStringLiteral("select id, xm from sp_wldw_lxrb where wldwbh = ? order by %1, id").arg(SqlDialect::ciOrder(QStringLiteral("xm"))), {out.wldwbh});
    while (nextRow(c))
        out.contactItems << contactItem(c.value(1).toString(), c.value(0).toLongLong());
    return out;
}

// ---- dataset ----

void PartnerDataset::loadContacts()
{
    // The contact grid is optional; without one there is nothing to fill.
    if (!m_contacts)
        return;
    const QString code = current().value(QStringLiteral("wldwbh")).toString();
    try {
        // An empty partner list and a failed query both fall through to the empty set below, so
        // the grid does not go on showing the contacts of the partner before. The failure raises
        // no message, as this runs on every change of row.
        if (!isEmpty()) {
            const SqlText q = contactsQuery(code);
            m_contacts->load(m_db, q.sql, q.params);
            return;
        }
    } catch (const DbError &) {
    }
    RowSet empty;
    // The empty set keeps the contact columns, so its shape is the same as that of a loaded one.
    empty.fields = contactFields();
    m_contacts->setRows(empty);
}

QList<Contact> PartnerDataset::contacts() const
{
    QList<Contact> out;
    if (!m_contacts)
        return out;
    // The contacts come from what the grid holds and not from a new query, so they are those of
    // the last loadContacts. Without a grid the list is empty.
    const RowSet &rows = m_contacts->rows();
    for (int i = 0; i < rows.size(); ++i) {
        QVariantMap m;
        for (const QString &f : rows.fields)
            m.insert(f, rows.value(i, f));
        out << contactOf(m);
    }
    return out;
}

} // namespace kv::partners
