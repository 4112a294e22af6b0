#include "report.h"
#include "platform/paths.h"
#include "platform/numbers.h"
#include "platform/screenfit.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QBitArray>
#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBoundaryFinder>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <unicode/ubrk.h>
#include <unordered_map>
#include <limits>

namespace kv::report {

static const char *const kFormat = "korvane-report";

QString bandName(Band b)
{
    switch (b) {
    case Band::Title: return QStringLiteral("标题");
    case Band::PageHeader: return QStringLiteral("页眉");
    case Band::Summary: return QStringLiteral("汇总");
    case Band::PageFooter: return QStringLiteral("页脚");
    }
    return {};
}

Band bandFromName(const QString &name)
{
    for (Band b : {Band::Title, Band::PageHeader, Band::Summary, Band::PageFooter})
        if (bandName(b) == name) return b;
    return Band::Title;
}

QString alignName(Align a)
{
    return a == Align::Center ? QStringLiteral("中") : a == Align::Right ? QStringLiteral("右") : QStringLiteral("左");
}

Align alignFromName(const QString &name)
{
    return name == QStringLiteral("中") ? Align::Center : name == QStringLiteral("右") ? Align::Right : Align::Left;
}

static QString bandKey(Band b)
{
    switch (b) {
    case Band::Title: return QStringLiteral("title");
    case Band::PageHeader: return QStringLiteral("pageHeader");
    case Band::Summary: return QStringLiteral("summary");
    case Band::PageFooter: return QStringLiteral("pageFooter");
    }
    return {};
}

static Band bandOfKey(const QString &k)
{
    for (Band b : {Band::Title, Band::PageHeader, Band::Summary, Band::PageFooter})
        if (bandKey(b) == k) return b;
    return Band::Title;
}

static QString alignKey(Align a)
{
    return a == Align::Center ? QStringLiteral("center") : a == Align::Right ? QStringLiteral("right") : QStringLiteral("left");
}

static Align alignOfKey(const QString &k)
{
    return k == QLatin1String("center") ? Align::Center : k == QLatin1String("right") ? Align::Right : Align::Left;
}

// ---- Template ----

Memo *Template::memo(const QString &name)
{
    for (Memo &m : memos)
        if (m.name.compare(name, Qt::CaseInsensitive) == 0) return &m;
    return nullptr;
}

QByteArray Template::toJson() const
{
    QJsonObject page{{QStringLiteral("size"), pageSize},
                     {QStringLiteral("landscape"), landscape},
                     {QStringLiteral("margins"), QJsonArray{marginLeft, marginTop, marginRight, marginBottom}}};
    QJsonObject bands{{QStringLiteral("title"), titleHeight},
                      {QStringLiteral("pageHeader"), pageHeaderHeight},
                      {QStringLiteral("summary"), summaryHeight},
                      {QStringLiteral("pageFooter"), pageFooterHeight}};
    QJsonArray ms;
    for (const Memo &m : memos)
        ms.append(QJsonObject{{QStringLiteral("name"), m.name},
                              {QStringLiteral("band"), bandKey(m.band)},
                              {QStringLiteral("text"), m.text},
                              {QStringLiteral("rect"), QJsonArray{m.x, m.y, m.w, m.h}},
                              {QStringLiteral("fontSize"), m.fontSize},
                              {QStringLiteral("bold"), m.bold},
                              {QStringLiteral("align"), alignKey(m.align)},
                              {QStringLiteral("frame"), m.frame}});
    QJsonArray cs;
    for (const Column &c : columns)
        cs.append(QJsonObject{{QStringLiteral("field"), c.field},
                              {QStringLiteral("title"), c.title},
                              {QStringLiteral("width"), c.width},
                              {QStringLiteral("align"), alignKey(c.align)},
                              {QStringLiteral("sum"), c.sum}});
    QJsonArray ls;
    for (const Line &l : lines)
        ls.append(QJsonObject{{QStringLiteral("band"), bandKey(l.band)},
                              {QStringLiteral("points"), QJsonArray{l.x1, l.y1, l.x2, l.y2}},
                              {QStringLiteral("width"), l.width}});
    QJsonObject data{{QStringLiteral("source"), dataSource},
                     {QStringLiteral("rowHeight"), rowHeight},
                     {QStringLiteral("fontSize"), fontSize},
                     {QStringLiteral("sumCaption"), sumCaption},
                     {QStringLiteral("columns"), cs}};
    QJsonObject root{{QStringLiteral("format"), QString::fromLatin1(kFormat)},
                     {QStringLiteral("version"), 1},
                     {QStringLiteral("page"), page},
                     {QStringLiteral("bands"), bands},
                     {QStringLiteral("memos"), ms},
                     {QStringLiteral("data"), data}};
    // Templates without lines are written as before.
    if (!ls.isEmpty())
        root.insert(QStringLiteral("lines"), ls);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

static double num(const QJsonValue &v, double def, double lo, double hi)
{
    const double d = v.toDouble(def);
    return std::isfinite(d) ? std::clamp(d, lo, hi) : def;
}

bool Template::fromJson(const QByteArray &bytes, QString *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (!doc.isObject() || doc.object().value(QStringLiteral("format")).toString() != QLatin1String(kFormat)) {
        if (error) *error = pe.error != QJsonParseError::NoError ? pe.errorString() : QStringLiteral("not a template");
        return false;
    }
    const QJsonObject root = doc.object();
    Template t;
    const QJsonObject page = root.value(QStringLiteral("page")).toObject();
    t.pageSize = page.value(QStringLiteral("size")).toString(t.pageSize);
    t.landscape = page.value(QStringLiteral("landscape")).toBool(false);
    const QJsonArray mg = page.value(QStringLiteral("margins")).toArray();
    t.marginLeft = num(mg.at(0), t.marginLeft, 0, 80);
    t.marginTop = num(mg.at(1), t.marginTop, 0, 80);
    t.marginRight = num(mg.at(2), t.marginRight, 0, 80);
    t.marginBottom = num(mg.at(3), t.marginBottom, 0, 80);
    const QJsonObject bands = root.value(QStringLiteral("bands")).toObject();
    t.titleHeight = num(bands.value(QStringLiteral("title")), t.titleHeight, 0, 250);
    t.pageHeaderHeight = num(bands.value(QStringLiteral("pageHeader")), t.pageHeaderHeight, 0, 250);
    t.summaryHeight = num(bands.value(QStringLiteral("summary")), t.summaryHeight, 0, 250);
    t.pageFooterHeight = num(bands.value(QStringLiteral("pageFooter")), t.pageFooterHeight, 0, 250);
    for (const QJsonValue &v : root.value(QStringLiteral("memos")).toArray()) {
        const QJsonObject o = v.toObject();
        Memo m;
        m.name = o.value(QStringLiteral("name")).toString();
        m.band = bandOfKey(o.value(QStringLiteral("band")).toString());
        m.text = o.value(QStringLiteral("text")).toString();
        const QJsonArray r = o.value(QStringLiteral("rect")).toArray();
        m.x = num(r.at(0), 0, 0, 1000);
        m.y = num(r.at(1), 0, 0, 1000);
        m.w = num(r.at(2), 60, 1, 1000);
        m.h = num(r.at(3), 6, 1, 1000);
        m.fontSize = num(o.value(QStringLiteral("fontSize")), 10, 4, 72);
        m.bold = o.value(QStringLiteral("bold")).toBool(false);
        m.align = alignOfKey(o.value(QStringLiteral("align")).toString());
        m.frame = o.value(QStringLiteral("frame")).toBool(false);
        t.memos << m;
    }
    for (const QJsonValue &v : root.value(QStringLiteral("lines")).toArray()) {
        const QJsonObject o = v.toObject();
        Line l;
        l.band = bandOfKey(o.value(QStringLiteral("band")).toString());
        const QJsonArray pts = o.value(QStringLiteral("points")).toArray();
        double *ends[] = {&l.x1, &l.y1, &l.x2, &l.y2};
        for (int i = 0; i < 4; ++i) *ends[i] = num(pts.at(i), 0, 0, 1000);
        l.width = num(o.value(QStringLiteral("width")), 0.3, 0.05, 10);
        t.lines << l;
    }
    const QJsonObject data = root.value(QStringLiteral("data")).toObject();
    t.dataSource = data.value(QStringLiteral("source")).toString(t.dataSource);
    t.rowHeight = num(data.value(QStringLiteral("rowHeight")), t.rowHeight, 3, 50);
    t.fontSize = num(data.value(QStringLiteral("fontSize")), t.fontSize, 4, 72);
    t.sumCaption = data.value(QStringLiteral("sumCaption")).toString(t.sumCaption);
    for (const QJsonValue &v : data.value(QStringLiteral("columns")).toArray()) {
        const QJsonObject o = v.toObject();
        Column c;
        c.field = o.value(QStringLiteral("field")).toString();
        c.title = o.value(QStringLiteral("title")).toString();
        c.width = num(o.value(QStringLiteral("width")), 25, 2, 1000);
        c.align = alignOfKey(o.value(QStringLiteral("align")).toString());
        c.sum = o.value(QStringLiteral("sum")).toBool(false);
        t.columns << c;
    }
    *this = t;
    return true;
}

bool Template::load(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    return fromJson(f.read(16 << 20), error);
}

bool Template::save(const QString &path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(toJson());
    return f.commit();
}

int Data::fieldIndex(const QString &field) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool Data::isNumberField(const QString &field) const
{
    return std::any_of(numberFields.begin(), numberFields.end(),
                       [&field](const QString &f) { return f.compare(field, Qt::CaseInsensitive) == 0; });
}

// ---- Renderer ----

Renderer::Renderer(const Template &t, const Data &d) : m_t(t), m_d(d) {}

QPageSize pageSizeOf(const QString &name)
{
    if (name.compare(QLatin1String("A5"), Qt::CaseInsensitive) == 0) return QPageSize(QPageSize::A5);
    if (name.compare(QLatin1String("B5"), Qt::CaseInsensitive) == 0) return QPageSize(QPageSize::B5);
    if (name.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0) return QPageSize(QPageSize::Letter);
    return QPageSize(QPageSize::A4);
}

void Renderer::setupPrinter(QPrinter *printer) const
{
    QPageLayout layout(pageSizeOf(m_t.pageSize), m_t.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(m_t.marginLeft, m_t.marginTop, m_t.marginRight, m_t.marginBottom),
                       QPageLayout::Millimeter);
    printer->setPageLayout(layout);
}

double bodyHeight(const Template &t)
{
    QPageLayout layout(pageSizeOf(t.pageSize), t.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(t.marginLeft, t.marginTop, t.marginRight, t.marginBottom), QPageLayout::Millimeter);
    return layout.paintRect(QPageLayout::Millimeter).height();
}

static bool hasSums(const Template &t)
{
    for (const Column &c : t.columns)
        if (c.sum) return true;
    return false;
}

QList<QList<int>> Renderer::pageRows() const
{
    QList<QList<int>> pages;
    if (m_t.isEmpty())
        return pages;
    const double body = bodyHeight(m_t);
    const double perPage = body - m_t.pageHeaderHeight - m_t.pageFooterHeight;
    const bool band = !m_t.columns.isEmpty();
    const double closing = (band && hasSums(m_t) ? m_t.rowHeight : 0) + m_t.summaryHeight;
    QList<int> current;
    double used = m_t.titleHeight + (band ? m_t.rowHeight : 0);
    const int n = band ? static_cast<int>(m_d.rows.size()) : 0;
    for (int r = 0; r < n; ++r) {
        if (used + m_t.rowHeight > perPage + 1e-6 && !current.isEmpty()) {
            pages << current;
            current.clear();
            used = m_t.rowHeight;  // column titles repeat on every page
        }
        current << r;
        used += m_t.rowHeight;
    }
    pages << current;
    if (used + closing > perPage + 1e-6 && closing > 0)
        pages << QList<int>();  // sums and summary go to a page of their own
    return pages;
}

int Renderer::pageCount() const
{
    return static_cast<int>(pageRows().size());
}

QString Renderer::sumText(const QString &field) const
{
    for (auto it = m_d.sums.begin(); it != m_d.sums.end(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0) return it.value();
    const int c = m_d.fieldIndex(field);
    if (c < 0) return {};
    double sum = 0;
    for (const QStringList &row : m_d.rows) sum += row.value(c).toDouble();
    return formatWithMask(sum, QStringLiteral("0.##"));
}

QString Renderer::expand(const QString &text, int page, int pages) const
{
    static const QRegularExpression ref(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    QString out;
    qsizetype last = 0;
    auto it = ref.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString key = m.captured(1).trimmed();
        QString value;
        bool known = true;
        if (key.compare(QLatin1String("PAGE"), Qt::CaseInsensitive) == 0) value = QString::number(page + 1);
        else if (key.compare(QLatin1String("PAGES"), Qt::CaseInsensitive) == 0) value = QString::number(pages);
        else if (key.compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0)
            value = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (key.compare(QLatin1String("TIME"), Qt::CaseInsensitive) == 0)
            value = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        else if (key.compare(QLatin1String("COUNT"), Qt::CaseInsensitive) == 0) value = QString::number(m_d.rows.size());
        else if (key.startsWith(QLatin1String("SUM:"), Qt::CaseInsensitive)) value = sumText(key.mid(4).trimmed());
        else {
            known = false;
            for (auto mi = m_d.memos.begin(); mi != m_d.memos.end() && !known; ++mi)
                if (mi.key().compare(key, Qt::CaseInsensitive) == 0) { value = mi.value(); known = true; }
            for (auto ri = m_d.record.begin(); ri != m_d.record.end() && !known; ++ri)
                if (ri.key().compare(key, Qt::CaseInsensitive) == 0) { value = ri.value().toString(); known = true; }
        }
        out += known ? value : m.captured(0);
    }
    out += text.mid(last);
    return out;
}

QString Renderer::memoText(const Memo &m, int page, int pages) const
{
    // A value supplied for the memo's name replaces the template's text.
    for (auto it = m_d.memos.begin(); it != m_d.memos.end(); ++it)
        if (!m.name.isEmpty() && it.key().compare(m.name, Qt::CaseInsensitive) == 0) return it.value();
    return expand(m.text, page, pages);
}

static int alignFlags(Align a)
{
    return (a == Align::Center ? Qt::AlignHCenter : a == Align::Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

// The renderer's font on a paint device.
static QFont printFont(double pt, bool bold, QPaintDevice *device)
{
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPointSizeF(pt);
    f.setBold(bold);
    return QFont(f, device);
}

namespace {

// Sizes a text goes down to: breaking where lines may end, then between any characters; below the
// second it is cut. Figures are never cut.
constexpr double kWordFloorPt = 6.0;
constexpr double kCharFloorPt = 5.5;

// How good a place is to end a line before a character, best first: between words, where the text
// itself lets a line end (after a blank, between ideographs, where Chinese meets Latin or digits,
// after a slash or a hyphen before a letter, before a number's sign), all of one rank; Joined: after
// a hyphen that joins a letter or digit to a digit ("BCD-" over "215", "2025-" over "03-15"), which
// parts a code, a date or a phone number; beside a symbol or between a letter and a digit; inside a
// word; Kept: the line-breaking rules keep the two characters together (closing punctuation or a
// joining hyphen after), broken only where the text would be cut or a number parted otherwise; after
// a number's sign (the sign parted reads less wrong than its digits); after a number's thousands
// separator or point ("１２，" over "５００．００" reads as a number going on); between two of its
// digits (read as another number); before a number's point or comma, a line starting with it, and
// after an opening bracket, only where the text would be cut otherwise. Never: inside a character or
// a run of blanks.
enum Rank { Own, Joined, BesideSymbol, InsideWord, Kept, AfterSign, AfterSeparator, InsideNumber, PointFirst, Opening, Never };

// Ideographs, kana and the full-width forms: the characters set in the square of Chinese text. The
// rules of line ends read full-width letters and digits as ASCII first (halfWidthLetters).
bool isWide(QChar c)
{
    const QChar::Script s = c.script();
    const ushort u = c.unicode();
    return s == QChar::Script_Han || s == QChar::Script_Hiragana || s == QChar::Script_Katakana || (u >= 0x3000 && u <= 0x303f)
           || (u >= 0xff00 && u <= 0xffef);
}

// Full-width Latin letters and digits, the full-width hyphen-minus and plus, a full-width point
// between digits and a full-width comma between groups of three digits, as their ASCII forms:
// letters and numbers, not ideographs. "冰箱ＢＣＤ-２１５" breaks where "冰箱BCD-215" does, its hyphen
// joining ("ＢＣＤ-" over "２１５", not "ＢＣＤ" over "-２１５", read as minus 215) and its words whole,
// where the line-breaking rules would part them anywhere as ideographs; "１．５ｋｇ" is the number 1.5
// with its unit, never "１．" over "５ｋｇ", read as 5 kg; "１２，５００．００" is one amount, never "１２，"
// over "５００．００", read as 12 and 500. Other full-width punctuation keeps its own rules ("，" ends a
// line where "," between letters does not; "．" after a word is a stop). Where lines may end is read
// from this; widths from the text as drawn.
QString halfWidthLetters(const QString &t)
{
    QString out(t);  // shared until a character is read otherwise
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t u = t[i].unicode();
        if ((u >= 0xff10 && u <= 0xff19) || (u >= 0xff21 && u <= 0xff3a) || (u >= 0xff41 && u <= 0xff5a) || u == 0xff0b || u == 0xff0d)
            out[i] = QChar(char16_t(u - 0xfee0));
    }
    // The point and the thousands comma once the digits on both sides are read: a comma has three
    // digits after it, no fourth ("１２，５００", not the list "１，２").
    auto digit = [&out](qsizetype i) { return i >= 0 && i < out.size() && out[i].isDigit(); };
    for (qsizetype i = 1; i + 1 < t.size(); ++i) {
        if (!digit(i - 1) || !digit(i + 1))
            continue;
        if (t[i].unicode() == 0xff0e)
            out[i] = QLatin1Char('.');
        else if (t[i].unicode() == 0xff0c && digit(i + 2) && digit(i + 3) && !digit(i + 4))
            out[i] = QLatin1Char(',');
    }
    return out;
}

bool isSign(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('+') || c.unicode() == 0x2212;
}

bool partOfNumber(const QString &t, int i)
{
    if (i < 0 || i >= t.size()) return false;
    if (t[i].isDigit()) return true;
    const bool digitAfter = i + 1 < t.size() && t[i + 1].isDigit();
    // A decimal point or a thousands comma between digits (full-width ones read as these).
    if ((t[i] == QLatin1Char('.') || t[i] == QLatin1Char(',')) && i > 0 && t[i - 1].isDigit() && digitAfter)
        return true;
    // A sign: before a digit where no letter or digit precedes ("-18℃", "(+5)") or an ideograph does
    // ("速冻水饺-18℃": Chinese joins no words with a hyphen); after a Latin letter or a digit it joins
    // two words ("BCD-215", "304-2B"), full-width ones read as these (halfWidthLetters).
    return isSign(t[i]) && digitAfter && (i == 0 || !t[i - 1].isLetterOrNumber() || isWide(t[i - 1]));
}

// What the line-breaking rules never let start a line: closing brackets and quotes, the stops and
// commas, the slash, signs that follow a number.
bool keptWithPrevious(QChar c)
{
    if (c.category() == QChar::Punctuation_Close || c.category() == QChar::Punctuation_FinalQuote)
        return true;
    static const QString kept = QStringLiteral("，。、；：！？．,.;:!?/%‰℃°…‥・");
    return kept.contains(c);
}

// A hyphen joins what stands before it to what follows: a line may end after it, never before it
// ("DN50-PN16-" over "304不锈钢", not "DN50-PN16" over "-304…", read as minus 304).
bool isHyphen(QChar c)
{
    return c == QLatin1Char('-') || c.unicode() == 0x2010;
}

// What never ends a line: opening brackets and quotes.
bool keptWithNext(QChar c)
{
    return c.category() == QChar::Punctuation_Open || c.category() == QChar::Punctuation_InitialQuote;
}

// The unit or measure word that starts at `at` ("mm", "GB", "英寸", "瓶"); its length, or 0.
int unitAt(const QString &t, int at)
{
    static const QSet<QString> latin = {
        QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("dm"), QStringLiteral("km"), QStringLiteral("m"), QStringLiteral("um"),
        QStringLiteral("μm"), QStringLiteral("nm"), QStringLiteral("ml"), QStringLiteral("mL"), QStringLiteral("l"), QStringLiteral("L"),
        QStringLiteral("g"), QStringLiteral("kg"), QStringLiteral("mg"), QStringLiteral("t"), QStringLiteral("lb"), QStringLiteral("oz"),
        QStringLiteral("in"), QStringLiteral("inch"), QStringLiteral("ft"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB"),
        QStringLiteral("TB"), QStringLiteral("G"), QStringLiteral("T"), QStringLiteral("K"), QStringLiteral("P"), QStringLiteral("W"),
        QStringLiteral("kW"), QStringLiteral("V"), QStringLiteral("A"), QStringLiteral("mA"), QStringLiteral("mAh"), QStringLiteral("Ah"),
        QStringLiteral("Hz"), QStringLiteral("kHz"), QStringLiteral("MHz"), QStringLiteral("GHz"), QStringLiteral("dB"), QStringLiteral("cc"),
        QStringLiteral("pcs"), QStringLiteral("pc")};
    // Longer words before the ones they start with.
    static const QStringList chinese = {
        QStringLiteral("毫米"), QStringLiteral("厘米"), QStringLiteral("分米"), QStringLiteral("千米"), QStringLiteral("公里"), QStringLiteral("英寸"),
        QStringLiteral("英尺"), QStringLiteral("毫升"), QStringLiteral("千克"), QStringLiteral("公斤"), QStringLiteral("千瓦"), QStringLiteral("毫安"),
        QStringLiteral("平方米"), QStringLiteral("立方米"), QStringLiteral("小时"), QStringLiteral("分钟"), QStringLiteral("米"), QStringLiteral("寸"),
        QStringLiteral("尺"), QStringLiteral("升"), QStringLiteral("克"), QStringLiteral("斤"), QStringLiteral("两"), QStringLiteral("吨"),
        QStringLiteral("磅"), QStringLiteral("瓦"), QStringLiteral("伏"), QStringLiteral("安"), QStringLiteral("度"), QStringLiteral("个"),
        QStringLiteral("只"), QStringLiteral("件"), QStringLiteral("包"), QStringLiteral("箱"), QStringLiteral("瓶"), QStringLiteral("罐"),
        QStringLiteral("袋"), QStringLiteral("盒"), QStringLiteral("支"), QStringLiteral("条"), QStringLiteral("张"), QStringLiteral("片"),
        QStringLiteral("粒"), QStringLiteral("台"), QStringLiteral("套"), QStringLiteral("层"), QStringLiteral("级"), QStringLiteral("抽"), QStringLiteral("号"),
        QStringLiteral("码"), QStringLiteral("匹"), QStringLiteral("卷"), QStringLiteral("桶"), QStringLiteral("提"), QStringLiteral("双"),
        QStringLiteral("对"), QStringLiteral("本"), QStringLiteral("册"), QStringLiteral("块"), QStringLiteral("根"), QStringLiteral("枚"),
        QStringLiteral("颗"), QStringLiteral("节"), QStringLiteral("页"), QStringLiteral("份"), QStringLiteral("组"), QStringLiteral("排"),
        QStringLiteral("串"), QStringLiteral("捆"), QStringLiteral("扎"), QStringLiteral("听"), QStringLiteral("杯"), QStringLiteral("束"),
        QStringLiteral("辆"), QStringLiteral("把"), QStringLiteral("副"), QStringLiteral("头"), QStringLiteral("口"), QStringLiteral("扇"),
        QStringLiteral("幢"), QStringLiteral("栋"), QStringLiteral("间"), QStringLiteral("色"), QStringLiteral("年"), QStringLiteral("月"),
        QStringLiteral("日"), QStringLiteral("天"), QStringLiteral("周"), QStringLiteral("秒"), QStringLiteral("元"), QStringLiteral("角"),
        QStringLiteral("倍"), QStringLiteral("人"), QStringLiteral("次"), QStringLiteral("门"), QStringLiteral("核"), QStringLiteral("位")};
    if (at < 0 || at >= t.size())
        return 0;
    if (t[at].isLetter() && !isWide(t[at])) {
        // No unit is longer than four letters: a longer run is read no further, so a text of letters
        // alone costs as much as any other.
        auto latinLetter = [&t](int i) { return i < t.size() && t[i].isLetter() && !isWide(t[i]); };
        int end = at;
        while (end - at <= 4 && latinLetter(end)) ++end;
        return !latinLetter(end) && latin.contains(t.mid(at, end - at)) ? end - at : 0;
    }
    // Looked up by the first character: most characters start none.
    static const QMultiHash<char16_t, QString> byFirst = [] {
        QMultiHash<char16_t, QString> h;
        for (auto w = chinese.rbegin(); w != chinese.rend(); ++w)
            h.insert(w->front().unicode(), *w);  // the last inserted is found first: the list's order
        return h;
    }();
    for (auto it = byFirst.constFind(t[at].unicode()); it != byFirst.cend() && it.key() == t[at].unicode(); ++it)
        if (QStringView(t).mid(at).startsWith(*it)) return int(it->size());
    return 0;
}

// Where a run of ideographs may end a line between ICU's dictionary words ("不锈钢" and "板"), a
// bit after each of its characters. Runs recur from row to row (the same goods, makers and places):
// each is looked up once per thread.
QBitArray wordEnds(QStringView run)
{
    thread_local QHash<QString, QBitArray> known;
    thread_local const std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> words = [] {
        UErrorCode error = U_ZERO_ERROR;
        UBreakIterator *it = ubrk_open(UBRK_WORD, "zh", nullptr, 0, &error);
        return std::unique_ptr<UBreakIterator, decltype(&ubrk_close)>(U_SUCCESS(error) ? it : nullptr, ubrk_close);
    }();
    const QString key = run.toString();
    if (const auto it = known.constFind(key); it != known.cend())
        return *it;
    if (known.size() > 4096)
        known.clear();
    UErrorCode error = U_ZERO_ERROR;
    if (words)
        ubrk_setText(words.get(), reinterpret_cast<const UChar *>(key.utf16()), int32_t(key.size()), &error);
    // Without the dictionary every place between ideographs ends a word.
    QBitArray ends(key.size() + 1, !words || U_FAILURE(error));
    if (!ends.testBit(0))
        for (int32_t b = ubrk_first(words.get()); b != UBRK_DONE; b = ubrk_next(words.get()))
            ends.setBit(b);
    return known[key] = ends;
}

QFont sized(const QFont &font, double pt)
{
    QFont f(font);
    f.setPointSizeF(pt);
    return f;
}

// One layout of a text: where its lines start, and the size they are set in.
struct Layout {
    QList<int> starts;
    double pt = 0;
    bool cut = false;
    int end = -1;  // a cut text: where its last line ends before "…"; -1 where no place leaves room
};

// What a layout costs, compared in this order: its lines, no more than filling each line gives;
// lines ended with an opening bracket; numbers parted; lines started where the line-breaking rules
// keep two characters together; lines ended elsewhere than between words (at a place that is not
// the text's own, or in a text of three lines or fewer inside a Chinese word), at any number of
// lines; of those, the ones inside a word; lines of a lone unit or character; numbers parted from
// their units; codes, dates and phone numbers parted after their hyphen. Among layouts of one cost
// each line is as full as it can be, the first first, as a person writes.
struct Cost {
    int lines = 0, opening = 0, numbers = 0, kept = 0, words = 0, inside = 0, lone = 0, units = 0, joined = 0;
    auto operator<=>(const Cost &) const = default;
    Cost operator+(const Cost &o) const
    {
        return {lines + o.lines, opening + o.opening, numbers + o.numbers, kept + o.kept, words + o.words, inside + o.inside,
                lone + o.lone, units + o.units, joined + o.joined};
    }
    // Nothing left alone on a line, no number without its unit.
    bool clean() const { return lone == 0 && units == 0; }
};

// A text's places to end a line, ranked, and where every position stands as the text is drawn
// (kerning included) and each character's advance alone, measured once in the font's own size; at
// any other size the font is scaled by its em, so each size costs one look at the font.
class Measured {
public:
    Measured(const QString &text, const QFont &font, QPaintDevice *device)
        : m_text(text), m_read(halfWidthLetters(text)), m_n(int(text.size())), m_font(font), m_device(device), m_rank(m_n + 1, Never), m_unit(m_n + 1, false),
          m_x(m_n + 1, 0), m_lastStart(m_n + 1, 0), m_lastWidth(m_n + 1, 0), m_ink(m_n + 1, 0), m_unitLength(m_n + 1, 0), m_sticks(m_n + 1, 0)
    {
        const QFontMetricsF fm(font, device);
        m_known = knownOf(font.key() + QLatin1Char('@') + QString::number(device ? device->logicalDpiY() : 0));
        m_em = emOf(fm);
        m_ellipsis = fm.horizontalAdvance(QChar(0x2026));
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        QTextBoundaryFinder lines(QTextBoundaryFinder::Line, m_read);
        QList<int> ends;  // where each character ends
        for (int a = 0; a < m_n;) {
            graphemes.setPosition(a);
            const int b = std::max(a + 1, int(graphemes.toNextBoundary()));
            const double w = b - a == 1 ? advance(text[a], fm) : fm.horizontalAdvance(text.mid(a, b - a));
            for (int k = a + 1; k <= b; ++k) {
                m_lastStart[k] = a;
                m_lastWidth[k] = w;
            }
            if (b < m_n)
                m_rank[b] = rankAt(b, lines);
            ends << b;
            a = b;
        }
        // Where each character starts as the text is drawn on one line, kerning included: after the
        // advances of those before it and the kerning of each pair of them (Latin letters, digits and
        // signs; ideographs are set square). A line is as wide as its characters take, in whatever
        // order they are drawn: right to left too.
        double x = 0;
        for (int a = 0; const int b : ends) {
            if (a > 0 && b - a == 1 && m_lastStart[a] == a - 1)
                x += kerning(text[a - 1], text[a], fm);
            for (int k = a; k < b; ++k) m_x[k] = x;
            x += m_lastWidth[b];
            a = b;
        }
        m_x[m_n] = x;
        for (int k = 0; k < m_n; ++k) {
            m_unitLength[k] = qint8(unitAt(m_read, k));
            if (m_read[k].isPunct())
                m_sticks[k] = keptWithNext(m_read[k]) ? 1 : keptWithPrevious(m_read[k]) ? 2 : 0;
        }
        for (int k = 1; k <= m_n; ++k) {
            m_ink[k] = m_text[k - 1].isSpace() ? m_ink[k - 1] : k;
            // Before a number's unit and inside it ("27" over "英寸", "27英" over "寸").
            if (k < m_n && m_read[k - 1].isDigit())
                for (int u = m_unitLength[k]; u > 0; --u) m_unit[k + u - 1] = true;
        }
        // A code does not end with its last character alone after its hyphen ("Size-" over "3"): the
        // rules keep that hyphen with what follows.
        for (int k = std::max(1, m_n - 8); k < m_n; ++k)
            if (m_rank[k] == Joined && lone(k, m_n))
                m_rank[k] = Kept;
        for (int k = 1; k < m_n; ++k)
            if (m_rank[k] < Never)
                m_ranks |= 1u << m_rank[k];
    }

    // A size: the box's width in this measure, and the lines the box holds.
    struct Size {
        double pt = 0, limit = 0;
        int capacity = 1;
    };
    Size at(double pt, double width, double height, double slack) const
    {
        const Metrics k = metricsAt(pt);
        return {pt, width / (k.em / m_em) / slack, std::max(1, int(std::floor(height / k.height + 1e-9)))};
    }

    int size() const { return m_n; }
    QString line(int from, int to) const { return m_text.mid(from, m_ink[to] - from); }
    // A line as drawn: from where its first character stands to the end of its last, blanks after
    // it not counted.
    double width(int from, int to) const
    {
        const int end = m_ink[to];
        return end <= from ? 0 : m_x[m_lastStart[end]] - m_x[from] + m_lastWidth[end];
    }
    bool endsLine(int k, int worst) const { return k == m_n || m_rank[k] <= worst; }
    // Whether the text has places of this rank: a pass that allows them tries what the better
    // ranks' passes did not. The text's own places are tried whatever, a single line among them.
    bool adds(int rank) const { return rank == Own || (m_ranks >> rank & 1); }

    // The fewest lines the text takes ending them at places of rank `worst` or better, each line
    // filled to the last such place it reaches; more than `room` when a piece is wider than a line or
    // it takes more.
    int fewestLines(double limit, int worst, int room) const
    {
        int lines = 0;
        for (int i = 0; i < m_n;) {
            if (++lines > room) return lines;
            int next = -1;
            for (int k = i + 1; k <= m_n && width(i, k) <= limit; ++k)
                if (endsLine(k, worst)) next = k;
            if (next < 0) return room + 1;
            i = next;
        }
        return lines;
    }

    // Lines that end at places of rank `worst` or better, as few as filling each line gives, and
    // among those the cheapest (Cost, given back in `cost`): a number whole, lines ended between
    // words and at the better places, a lone unit or ideograph on no line, a number with its unit;
    // else each line as full as it can be ("…文三路" over "科技园…"). Each line start looks only as
    // far as a line reaches, so the cost grows with the text's length. Prose of more lines fills,
    // broken anywhere its places allow, Chinese words not weighed.
    QList<int> placed(double limit, int worst, Cost *cost = nullptr) const
    {
        const int n = m_n;
        const QList<bool> *inWord = wordsWeighed(limit, worst);
        const QList<int> far = reach(limit);
        const Cost unset{std::numeric_limits<int>::max()};
        QList<Cost> best(n + 1, unset);
        QList<int> next(n + 1, n);
        best[n] = Cost{};
        for (int i = n - 1; i >= 0; --i) {
            if (i > 0 && m_rank[i] > worst) continue;
            // The farthest end first: a later one wins only by costing less.
            for (int j = far[i]; j > i; --j) {
                if (!endsLine(j, worst) || best[j].lines == unset.lines) continue;
                // More lines cost more whatever else, and an end farther back takes no fewer.
                if (best[j].lines >= best[i].lines) break;
                const Cost c = step(i, j, inWord) + best[j];
                if (c < best[i]) {
                    best[i] = c;
                    next[i] = j;
                }
            }
        }
        QList<int> starts;
        if (cost)
            *cost = best[0];
        if (best[0].lines == unset.lines)
            return starts;
        for (int i = 0; i < n; i = next[i])
            starts << i;
        return starts;
    }

    // Where a number must part: the lines as placed gives them with `parts` or fewer of their ends
    // inside a number (after its sign or a separator), and in `byParts` the cost of the cheapest
    // layout for each count up to it, so one pass tells the fewest partings that fit. `apart`: a
    // line that ends inside a number holds nothing but the number ("金额" over "１２，" over
    // "５００．００", not "金额１２，" over "５００．００"), so each of its pieces reads as one.
    QList<int> placedParting(double limit, int worst, int parts, bool apart, QList<Cost> *byParts = nullptr) const
    {
        const int n = m_n, w = parts + 1;
        QList<int> lastOther(n + 1, -1);  // the last position before each that is not of a number
        for (int k = 1; k <= n; ++k)
            lastOther[k] = partOfNumber(m_read, k - 1) ? lastOther[k - 1] : k - 1;
        const QList<bool> *inWord = wordsWeighed(limit, worst);
        const QList<int> far = reach(limit);
        const Cost unset{std::numeric_limits<int>::max()};
        QList<Cost> best((n + 1) * w, unset);  // from a position on, with so many partings at most
        QList<int> next((n + 1) * w, n);
        for (int p = 0; p < w; ++p) best[n * w + p] = Cost{};
        auto parting = [this, n](int j) { return j < n && (m_rank[j] == AfterSign || m_rank[j] == AfterSeparator) ? 1 : 0; };
        for (int i = n - 1; i >= 0; --i) {
            if (i > 0 && m_rank[i] > worst) continue;
            for (int j = far[i]; j > i; --j) {
                if (!endsLine(j, worst)) continue;
                const int used = parting(j);
                if (apart && used && lastOther[j] >= i) continue;
                const Cost here = step(i, j, inWord);
                for (int p = used; p < w; ++p) {
                    const Cost &rest = best[j * w + p - used];
                    if (rest.lines == unset.lines) continue;
                    const Cost c = here + rest;
                    if (c < best[i * w + p]) {
                        best[i * w + p] = c;
                        next[i * w + p] = j;
                    }
                }
            }
        }
        if (byParts)
            *byParts = best.mid(0, w);
        QList<int> starts;
        if (best[parts].lines == unset.lines)
            return starts;
        for (int i = 0, p = parts; i < n;) {
            starts << i;
            const int j = next[i * w + p];
            p -= parting(j);
            i = j;
        }
        return starts;
    }

    // How wide a line must be for a layout ending at places of rank `worst` or better to change from
    // the ones lines `limit` wide give: the next such place past the farthest any line start
    // reaches. Infinite where every line start reaches the end.
    double nextReach(double limit, int worst) const
    {
        QList<int> after(m_n + 2, m_n + 1);  // the first place to end a line past each position
        for (int k = m_n; k >= 0; --k)
            after[k] = k < m_n && endsLine(k + 1, worst) ? k + 1 : after[k + 1];
        double next = std::numeric_limits<double>::infinity();
        const QList<int> far = reach(limit);
        for (int i = 0; i < m_n; ++i)
            if ((i == 0 || m_rank[i] <= worst) && after[far[i]] <= m_n)
                next = std::min(next, width(i, after[far[i]]));
        return next;
    }

    // How many places of these ranks the text has.
    int count(std::initializer_list<int> ranks) const
    {
        int c = 0;
        for (int k = 1; k < m_n; ++k)
            c += std::find(ranks.begin(), ranks.end(), m_rank[k]) != ranks.end();
        return c;
    }

    // The lines of a text too long for its box: each ends at the best place its line reaches, the
    // farthest of those, and the last one there too with "…" after it ("钢管" over "Φ20×…", not
    // "Φ20×2.5m…", which reads as metres); in a box of three lines or fewer, between words where
    // a place as good allows ("可口可乐（Coca-Cola）" over "汽水…", not "…汽" over "水…").
    Layout cut(double limit, int room) const
    {
        Layout l{{0}};
        // No line reaches farther than filling each to its last character does.
        int reach = 0;
        for (int line = 0; line < room && reach < m_n; ++line) {
            int k = reach + 1;
            while (k < m_n && width(reach, k + 1) <= limit) ++k;
            reach = k;
        }
        const QList<bool> *inWord = room <= 3 ? &insideWords(reach) : nullptr;
        for (int i = 0; int(l.starts.size()) < room && width(i, m_n) > limit;) {
            const int next = bestEnd(i, limit, inWord);
            if (next < 0) break;
            l.starts << next;
            i = next;
        }
        if (width(l.starts.last(), m_n) > limit)
            l.end = bestEnd(l.starts.last(), limit - m_ellipsis, inWord, true);
        l.cut = true;
        return l;
    }

private:
    // Words are weighed in a text of three lines or fewer (Chinese words whole), prose fills.
    const QList<bool> *wordsWeighed(double limit, int worst) const
    {
        return fewestLines(limit, worst, 3) <= 3 ? &insideWords(m_n) : nullptr;
    }

    // How far a line starting at each position reaches: never less for a later start.
    QList<int> reach(double limit) const
    {
        QList<int> far(m_n, 0);
        for (int i = 0, k = 0; i < m_n; ++i) {
            k = std::max(k, i);
            while (k < m_n && width(i, k + 1) <= limit) ++k;
            far[i] = k;
        }
        return far;
    }

    // What the line from `i` to `j` costs.
    Cost step(int i, int j, const QList<bool> *inWord) const
    {
        const bool inner = j < m_n;
        const int r = inner ? m_rank[j] : int(Own);
        const int parted = r == InsideNumber || r == PointFirst ? 2 : r == AfterSign || r == AfterSeparator ? 1 : 0;
        const bool joined = r == Joined;
        const bool between = r == Own || joined;
        const bool words = inner && (!between || (inWord && r == Own && (*inWord)[j]));
        const bool inside = inner && !between && r != BesideSymbol;
        // A lone character ending the text reads as another item ("…０．０" over "０"): it weighs
        // more than one between lines.
        const int alone = (i > 0 || inner) && lone(i, j) ? (inner ? 1 : 2) : 0;
        return {1, r == Opening, parted, r == Kept || r == PointFirst, words, inside, alone, inner && m_unit[j], joined};
    }

    // The best place a line starting at `from` reaches, the farthest of its rank; a word (where
    // `inWord` is given) and then a number's unit stay whole where a place as good allows. -1 when
    // none does. Before the "…" (`last`) a sign keeps a digit: "－…" reads as a hyphen, "－１…" as
    // the number it starts.
    int bestEnd(int from, double limit, const QList<bool> *inWord, bool last = false) const
    {
        int next = -1, best = std::numeric_limits<int>::max();
        for (int k = from + 1; k < m_n && width(from, k) <= limit; ++k) {
            // A cut text shows no whole layout: no line of it starts with what the rules keep.
            const bool worst = m_rank[k] == Kept || m_rank[k] == PointFirst || m_rank[k] == Opening || (last && m_rank[k] == AfterSign);
            const int rank = worst ? int(Never) : m_rank[k];
            const int r = (rank * 2 + (inWord && (*inWord)[k] ? 1 : 0)) * 2 + (m_unit[k] ? 1 : 0);
            if (m_rank[k] < Never && r <= best) {
                best = r;
                next = k;
            }
        }
        return next;
    }

    static double emOf(const QFontMetricsF &fm) { return fm.horizontalAdvance(QChar(0x56fd)); }

    // Where a line would end inside a Chinese word ("不锈|钢", "高|清") at the positions up to
    // `upTo`: read once per text and only as far as asked (a cut text's lines show its start), each
    // run of ideographs whole.
    const QList<bool> &insideWords(int upTo) const
    {
        if (m_wordsRead >= upTo)
            return m_inWord;
        m_inWord.fill(false, m_n + 1);
        auto han = [this](int k) { return k < m_n && m_text[k].script() == QChar::Script_Han; };
        int k = 0;
        while (k < m_n && k < upTo) {
            if (!han(k)) {
                ++k;
                continue;
            }
            const int from = k;
            while (han(k)) ++k;
            if (k - from < 2)
                continue;
            const QBitArray ends = wordEnds(QStringView(m_text).mid(from, k - from));
            for (int i = from + 1; i < k; ++i)
                m_inWord[i] = !ends.testBit(i - from);
        }
        m_wordsRead = k;
        return m_inWord;
    }

    // The font's em and line height at a size. The sizes tried repeat from cell to cell, and a font
    // looked up at a size costs more than the fitting itself: each is kept once measured.
    struct Metrics {
        double em = 0, height = 0;
    };
    Metrics metricsAt(double pt) const
    {
        quint64 key;
        std::memcpy(&key, &pt, sizeof key);
        auto &sizes = m_known->sizes;
        if (const auto it = sizes.find(key); it != sizes.end())
            return it->second;
        if (sizes.size() > 4096)
            sizes.clear();
        const QFontMetricsF fm(sized(m_font, pt), m_device);
        return sizes[key] = Metrics{emOf(fm), fm.height()};
    }
    // What was measured of a font on a device of some resolution: its sizes by their bits, the
    // advances of characters and the kerning of pairs, so a text costs lookups more than shaping.
    struct Known {
        std::unordered_map<quint64, Metrics> sizes;
        std::unordered_map<char16_t, double> advances;
        std::unordered_map<quint32, double> kerning;
    };
    static Known *knownOf(const QString &fontKey)
    {
        thread_local std::unordered_map<QString, Known> fonts;
        if (fonts.size() > 64)
            fonts.clear();
        return &fonts[fontKey];
    }
    double advance(QChar c, const QFontMetricsF &fm) const
    {
        auto &known = m_known->advances;
        if (const auto it = known.find(c.unicode()); it != known.end())
            return it->second;
        return known[c.unicode()] = fm.horizontalAdvance(c);
    }
    // How much closer (or farther) two characters stand than their advances alone.
    double kerning(QChar a, QChar b, const QFontMetricsF &fm) const
    {
        if (isWide(a) || isWide(b) || a.isSurrogate() || b.isSurrogate())
            return 0;
        auto &known = m_known->kerning;
        const quint32 key = quint32(a.unicode()) << 16 | b.unicode();
        if (const auto it = known.find(key); it != known.end())
            return it->second;
        if (known.size() > 65536)
            known.clear();
        const QChar pair[] = {a, b};
        return known[key] = fm.horizontalAdvance(QString(pair, 2)) - advance(a, fm) - advance(b, fm);
    }

    int rankAt(int k, QTextBoundaryFinder &lines) const
    {
        const QChar a = m_read[k - 1], b = m_read[k];
        if (b.isSpace() || b.isLowSurrogate())
            return Never;  // a blank ends the line before it only after its run
        int before = k - 1;
        while (before > 0 && m_read[before].isSpace()) --before;
        // Inside a number whatever the line-breaking rules say: they let a line end after a
        // leading "1." ("1." over "5L" reads as 5 litres), and before its point it is no better,
        // the next line starting with the point besides.
        if (partOfNumber(m_read, k - 1) && partOfNumber(m_read, k))
            return isSign(a) ? AfterSign
                   : keptWithPrevious(b) ? PointFirst
                   : a == QLatin1Char('.') || a == QLatin1Char(',') ? AfterSeparator
                                                                    : InsideNumber;
        if (keptWithNext(m_read[before]))
            return Opening;
        // A number's sign starts the number ("公差：" over "-0.25mm", "退货" over "-12.50kg"); a hyphen
        // after a Latin letter or a digit joins it to what follows ("BCD-" over "215").
        const bool sign = isSign(b) && partOfNumber(m_read, k);
        if (keptWithPrevious(b) || (isHyphen(b) && !a.isSpace() && !sign))
            return Kept;
        lines.setPosition(k);
        if (a.isSpace() || sign || lines.isAtBoundary())
            return Own;
        // After a joining hyphen a line may end before a digit too ("M8×25-" over "8.8级"): the
        // line-breaking rules keep a hyphen with the digits it would be the sign of, and this one is
        // not. It parts a code, date or phone number, so it ranks below the places between words.
        if (isHyphen(a) && k >= 2 && !m_read[k - 2].isSpace())
            return Joined;
        if (!a.isLetterOrNumber() || !b.isLetterOrNumber() || a.isLetter() != b.isLetter())
            return BesideSymbol;
        return InsideWord;
    }

    // A line of one character or unit, with the brackets and punctuation that stick to it ("箱）",
    // "件!").
    bool lone(int from, int to) const
    {
        int end = m_ink[to];
        if (end - from > 4 && m_sticks[from] != 1 && m_sticks[end - 1] != 2)
            return false;  // longer than any unit, and nothing to take off
        while (from < end && m_sticks[from] == 1) ++from;
        while (end > from && m_sticks[end - 1] == 2) --end;
        const int length = end - from;
        if (length > 4)
            return false;  // longer than any unit
        return length <= 1 || (length == 2 && m_text[from].isHighSurrogate()) || m_unitLength[from] == length;
    }

    const QString &m_text;
    const QString m_read;  // the text as its places to end a line are read: halfWidthLetters
    int m_n;
    QFont m_font;
    QPaintDevice *m_device;
    Known *m_known = nullptr;  // of this font on this device
    double m_em = 1, m_ellipsis = 0;
    QList<int> m_rank;
    unsigned m_ranks = 0;  // the ranks among m_rank, a bit each
    QList<bool> m_unit;  // a number parted from its unit there
    QList<double> m_x;   // where each position stands on one line, kerning included
    QList<int> m_lastStart;       // the character that ends at each position: where it starts,
    QList<double> m_lastWidth;    // and its advance alone, as it is drawn last on a line
    QList<int> m_ink;  // each position less the blanks before it
    QList<qint8> m_unitLength;  // the unit or measure word starting at each position: its length
    mutable QList<bool> m_inWord;  // inside a Chinese word there, read up to m_wordsRead
    mutable int m_wordsRead = -1;
    QList<quint8> m_sticks;  // punctuation that sticks to the character after it (1) or before it (2)
};

// Where a text's lines go in a box: at the largest size down to 6 pt at which it breaks between
// words; where that layout leaves a lone character or parts a number from its unit, at the largest
// size down to 6 pt at which a layout between words does not; where none does, or none fits, after a
// hyphen before a digit too (a code, date or phone number parted); else between characters at 6 pt
// or more, the better places before the larger size; a number is parted only where no layout
// keeping it whole fits down to 5.5 pt; else below 6 pt down to 5.5, the better places before the
// larger size again, the text's own first; else a line starts where the line-breaking rules keep two
// characters together; else a number's sign parts from its digits, then the number after its
// separators at as few places as fit, and only then its digits part; else cut at 5.5 pt.
// `slack` narrows the box for a text measured too wide.
Layout chooseLayout(const Measured &m, double width, double height, double pt, double wordFloor, double charFloor, double slack)
{
    // The largest size in [lo, hi] at which `fits`; 0 when none does. To a twentieth of a point, on
    // steps counted from `lo`: a layout found in a taller box comes out at the same size as in a
    // shorter one, whichever size the search began from.
    auto largestWhere = [](double lo, double hi, const auto &fits) {
        if (fits(hi)) return hi;
        if (lo >= hi || !fits(lo)) return 0.0;
        constexpr double step = 0.05;
        int fitting = 0, over = int(std::ceil((hi - lo) / step));
        while (over - fitting > 1) {
            const int mid = (fitting + over) / 2;
            (fits(lo + mid * step) ? fitting : over) = mid;
        }
        return lo + fitting * step;
    };
    // The largest size at which the lines fit, ending at places of rank `worst` or better.
    auto largest = [&](double lo, double hi, int worst) {
        return largestWhere(lo, hi, [&](double s) {
            const Measured::Size z = m.at(s, width, height, slack);
            return m.fewestLines(z.limit, worst, z.capacity) <= z.capacity;
        });
    };
    auto laid = [&](double s, int worst, Cost *cost = nullptr) {
        const Measured::Size z = m.at(s, width, height, slack);
        return Layout{m.placed(z.limit, worst, cost), s, false};
    };
    // From a size that fits down to 6 pt, the largest at which the layout ending lines at places of
    // rank `worst` or better leaves nothing alone and no number without its unit. Each layout those
    // sizes give is weighed once: the next size tried is the largest at which a line reaches a
    // place farther than before.
    auto cleanFrom = [&](double from, int worst) -> std::optional<Layout> {
        for (double s = from; s > 0;) {
            Cost cost;
            Layout l = laid(s, worst, &cost);
            if (cost.clean())
                return l;
            const double next = m.nextReach(m.at(s, width, height, slack).limit, worst);
            if (!std::isfinite(next))
                break;
            const double t = largestWhere(wordFloor, s, [&](double u) { return m.at(u, width, height, slack).limit >= next; });
            if (t >= s)
                break;
            s = t;
        }
        return std::nullopt;
    };
    // A number that must part parts after its sign or its separators, at as few places as fit down
    // to 5.5 pt, at the largest size that many fit up to `hi`; there its pieces on lines of their
    // own where they fit so.
    auto partedAtSeparators = [&](double hi) -> std::optional<Layout> {
        const int places = m.count({AfterSign, AfterSeparator});
        if (places == 0)
            return std::nullopt;
        const Measured::Size floor = m.at(charFloor, width, height, slack);
        if (m.fewestLines(floor.limit, AfterSeparator, floor.capacity) > floor.capacity)
            return std::nullopt;  // not even parted at every such place
        const int most = std::min(places, floor.capacity);
        QList<Cost> byParts;
        m.placedParting(floor.limit, AfterSeparator, most, false, &byParts);
        int parts = 0;
        while (parts <= most && byParts[parts].lines > floor.capacity) ++parts;
        if (parts > most)
            return std::nullopt;
        const double s = largestWhere(charFloor, hi, [&](double u) {
            const Measured::Size z = m.at(u, width, height, slack);
            m.placedParting(z.limit, AfterSeparator, parts, false, &byParts);
            return byParts[parts].lines <= z.capacity;
        });
        const Measured::Size z = m.at(s, width, height, slack);
        const QList<int> apart = m.placedParting(z.limit, AfterSeparator, parts, true, &byParts);
        if (!apart.isEmpty() && byParts[parts].lines <= z.capacity)
            return Layout{apart, s, false};
        return Layout{m.placedParting(z.limit, AfterSeparator, parts, false), s, false};
    };
    if (const double s = largest(wordFloor, pt, Own)) {
        Cost between;
        const Layout l = laid(s, Own, &between);
        if (between.clean() || !m.adds(Joined))
            return l;
        // That layout leaves a lone character or parts a number from its unit: a layout between
        // words that does not, at any size down to 6 pt, one smaller line among them, wins over a
        // code parted after its hyphen ("海尔冰箱" over "BCD-215TMPK/A" rather than "海尔冰箱BCD-" over
        // "215TMPK/A"); where none does, the code parted keeps them ("Ｍ８×２５-" over "８.８级"), at the
        // largest size it does. A taller box holds every layout a shorter one does: it never prints
        // a worse one.
        if (const auto clean = cleanFrom(s, Own))
            return *clean;
        if (const auto joined = cleanFrom(largest(wordFloor, pt, Joined), Joined))
            return *joined;
        return l;
    }
    // No layout between words fits at 6 pt: a code, date or phone number parts after its hyphen
    // before a word or a number does ("KFR-" over "35GW").
    if (const double s = m.adds(Joined) ? largest(wordFloor, pt, Joined) : 0) {
        if (const auto clean = cleanFrom(s, Joined))
            return *clean;
        return laid(s, Joined);
    }
    // Else between characters too. Not down to 6 pt does it break inside a word or a number where
    // beside a symbol or between a letter and a digit fits, nor inside a number where inside a word
    // fits: "2.5m" over "m" reads as 2.5 metres.
    if (const double any = largest(wordFloor, pt, InsideNumber)) {
        for (const int worst : {int(BesideSymbol), int(InsideWord)})
            if (const double s = m.adds(worst) ? largest(wordFloor, any, worst) : 0)
                return laid(s, worst);
        // Parting a number is the last resort: lines keeping it whole down to 5.5 pt win over it,
        // wherever they break ("不锈钢板304-" over "2B 1.5mm", not "不锈钢板30" over "4-2B…"), a line
        // starting with a hyphen too, and so does a single smaller line: a code of digits alone
        // prints whole on one line down to 5.5 pt, and is parted at 6 pt or more only where that
        // line does not fit. Then the sign goes before the digits do ("-" over "838.69袋" below
        // "-838." over "69袋"), and a separator before two digits ("金额１２，" over "５００．００", not
        // "金额１" over "２，５０" over "０．００").
        for (const int worst : {int(Own), int(Joined), int(BesideSymbol), int(InsideWord)})
            if (const double s = m.adds(worst) ? largest(charFloor, wordFloor, worst) : 0)
                return laid(s, worst);
        for (const int worst : {int(Kept), int(AfterSign)})
            if (const double s = m.adds(worst) ? largest(charFloor, any, worst) : 0)
                return laid(s, worst);
        if (const auto parted = partedAtSeparators(any))
            return *parted;
        return laid(any, InsideNumber);
    }
    // Nothing fits at 6 pt: down to 5.5 pt the better places still come before the larger size,
    // the text's own places first ("S24" over "Ultra" at 5.63 pt, not "S2" over "4 Ultra" at 5.85);
    // where a line may start gives way before a number or the text does ("海尔冰箱BCD" over
    // "-215TMPK/A", not cut). A line starts with a number's point, at the largest size it fits, and
    // ends with an opening bracket only where the text would be cut otherwise.
    for (const int worst : {int(Own), int(Joined), int(BesideSymbol), int(InsideWord), int(Kept), int(AfterSign)})
        if (const double s = m.adds(worst) ? largest(charFloor, wordFloor, worst) : 0)
            return laid(s, worst);
    if (const auto parted = partedAtSeparators(wordFloor))
        return *parted;
    if (const double s = m.adds(InsideNumber) ? largest(charFloor, wordFloor, InsideNumber) : 0)
        return laid(s, InsideNumber);
    if (const double s = m.adds(PointFirst) ? largest(charFloor, pt, PointFirst) : 0)
        return laid(s, PointFirst);
    if (const double s = m.adds(Opening) ? largest(charFloor, wordFloor, Opening) : 0)
        return laid(s, Opening);
    const Measured::Size z = m.at(charFloor, width, height, slack);
    Layout cut = m.cut(z.limit, z.capacity);
    cut.pt = charFloor;
    return cut;
}

} // namespace

CellFit fitCell(const QString &raw, const QFont &font, QPaintDevice *device, double width, double height, CellKind kind, double zoom)
{
    const QString text = raw.trimmed();
    const double pt = font.pointSizeF();
    const QFontMetricsF fm(font, device);
    // Whether it stands on one line at its size: shaped whole only when no piece of it already
    // overflows the line, as shaping a long word costs more than its length.
    auto oneLine = [&] {
        for (qsizetype piece = 128; piece < text.size(); piece *= 2)
            if (fm.horizontalAdvance(text.left(piece)) > width)
                return false;
        return fm.horizontalAdvance(text) <= width;
    };
    if (oneLine())
        return {{text}, pt, false};
    if (kind == CellKind::Figure) {
        // A figure read as another number is worse than a small one: it shrinks until it fits.
        double s = pt * width / fm.horizontalAdvance(text);
        while (s > 0.5 && QFontMetricsF(sized(font, s), device).horizontalAdvance(text) > width)
            s *= 0.98;
        return {{text}, s, false};
    }
    const Measured m(text, font, device);
    const double wordFloor = std::min(pt, kWordFloorPt * zoom), charFloor = std::min(pt, kCharFloorPt * zoom);
    // The widths were measured in one size and scaled; the lines chosen are measured whole in theirs,
    // and a text found wider than scaled is laid out again in a narrower box.
    double slack = 1;
    for (int attempt = 0;; ++attempt) {
        const Layout l = chooseLayout(m, width, height, pt, wordFloor, charFloor, slack);
        const QFontMetricsF set(sized(font, l.pt), device);
        QStringList lines;
        double over = 1;
        for (int i = 0; i < l.starts.size(); ++i) {
            const bool last = i + 1 == l.starts.size();
            lines << m.line(l.starts[i], last ? m.size() : l.starts[i + 1]);
            if (last && l.cut)
                lines.last() = l.end < 0 ? set.elidedText(lines.last(), Qt::ElideRight, width) : m.line(l.starts[i], l.end) + QChar(0x2026);
            over = std::max(over, set.horizontalAdvance(lines.last()) / width);
        }
        if (over <= 1 || attempt == 3)
            return {lines, l.pt, l.cut};
        slack *= over * 1.001;
    }
}

void drawCell(QPainter &p, const QRectF &inner, int align, const QString &text, CellKind kind, double zoom)
{
    const CellFit fit = fitCell(text, p.font(), p.device(), inner.width(), inner.height(), kind, zoom);
    const QFont font = p.font();
    p.setFont(sized(font, fit.pointSize));
    // The lines as one block, each at its own height, placed as the box aligns it.
    const double lh = QFontMetricsF(p.font(), p.device()).height();
    const double block = lh * fit.lines.size();
    const double top = (align & Qt::AlignTop) ? inner.top()
                       : (align & Qt::AlignBottom) ? inner.bottom() - block
                                                   : inner.center().y() - block / 2;
    const int h = (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextDontClip;
    for (int i = 0; i < fit.lines.size(); ++i)
        p.drawText(QRectF(inner.left(), top + i * lh, inner.width(), lh), h, fit.lines[i]);
    p.setFont(font);
}

QRectF cellTextRect(const QRectF &frame, double pxPerMm)
{
    return frame.adjusted(0.8 * pxPerMm, 0, -0.8 * pxPerMm, 0);
}

QRectF memoTextRect(const QRectF &box, double pxPerMm)
{
    return box.adjusted(0.5 * pxPerMm, 0, -0.5 * pxPerMm, 0);
}

// One line of a cell or a memo: breaks and tabs read as blanks.
static QString oneLine(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
}

void Renderer::print(QPrinter *printer) const
{
    if (pageRows().isEmpty())
        return;
    setupPrinter(printer);
    QPainter p;
    if (!p.begin(printer))
        return;
    render(p, printer->resolution() / 25.4, [printer] { printer->newPage(); });
    p.end();
}

void Renderer::render(QPainter &p, double dpmm, const std::function<void()> &nextPage) const
{
    const QList<QList<int>> pages = pageRows();
    if (pages.isEmpty())
        return;
    QPaintDevice *device = p.device();
    auto mm = [dpmm](double v) { return v * dpmm; };
    const double bodyH = bodyHeight(m_t);
    const int total = static_cast<int>(pages.size());

    auto fontOf = [&](double pt, bool bold) { return printFont(pt, bold, device); };
    auto drawMemos = [&](Band band, double top, int page) {
        for (const Memo &m : m_t.memos) {
            if (m.band != band) continue;
            const QRectF r(mm(m.x), mm(top + m.y), mm(m.w), mm(m.h));
            p.setFont(fontOf(m.fontSize, m.bold));
            if (m.frame) p.drawRect(r);
            drawCell(p, memoTextRect(r, dpmm), alignFlags(m.align), oneLine(memoText(m, page, total)));
        }
        const QPen pen = p.pen();
        for (const Line &l : m_t.lines) {
            if (l.band != band) continue;
            p.setPen(QPen(Qt::black, mm(l.width)));
            p.drawLine(QPointF(mm(l.x1), mm(top + l.y1)), QPointF(mm(l.x2), mm(top + l.y2)));
        }
        p.setPen(pen);
    };
    enum class RowKind { Titles, Data, Sums };
    auto drawRow = [&](double top, const QStringList &cells, RowKind row) {
        p.setFont(fontOf(m_t.fontSize, row != RowKind::Data));
        double x = 0;
        for (int i = 0; i < m_t.columns.size(); ++i) {
            const Column &c = m_t.columns[i];
            const QRectF r(mm(x), mm(top), mm(c.width), mm(m_t.rowHeight));
            p.drawRect(r);
            // Figures are the values of number columns and their sums, whatever other cells hold.
            const bool figure = row == RowKind::Data ? m_d.isNumberField(c.field) : row == RowKind::Sums && c.sum;
            drawCell(p, cellTextRect(r, dpmm), row == RowKind::Titles ? int(Qt::AlignCenter) : alignFlags(c.align), oneLine(cells.value(i)),
                     figure ? CellKind::Figure : CellKind::Text);
            x += c.width;
        }
    };
    QStringList titles;
    for (const Column &c : m_t.columns) titles << c.title;
    const bool sumRow = !m_t.columns.isEmpty() && hasSums(m_t);

    for (int page = 0; page < total; ++page) {
        if (page > 0) nextPage();
        p.setPen(QPen(Qt::black, mm(0.15)));
        double y = 0;
        if (m_t.pageHeaderHeight > 0) {
            drawMemos(Band::PageHeader, y, page);
            y += m_t.pageHeaderHeight;
        }
        if (page == 0) {
            drawMemos(Band::Title, y, page);
            y += m_t.titleHeight;
        }
        const bool last = page == total - 1;
        // Headings over every page's figures: its rows, or the sums that went to a page of their own.
        if (!m_t.columns.isEmpty() && (!pages[page].isEmpty() || page == 0 || (last && sumRow))) {
            drawRow(y, titles, RowKind::Titles);
            y += m_t.rowHeight;
        }
        if (!m_t.columns.isEmpty()) {
            for (int r : pages[page]) {
                QStringList cells;
                const QStringList &row = m_d.rows[r];
                for (const Column &c : m_t.columns) {
                    const int idx = m_d.fieldIndex(c.field);
                    cells << (idx >= 0 ? row.value(idx) : QString());
                }
                drawRow(y, cells, RowKind::Data);
                y += m_t.rowHeight;
            }
        }
        if (last) {
            if (sumRow) {
                QStringList sums;
                for (int i = 0; i < m_t.columns.size(); ++i)
                    sums << (m_t.columns[i].sum ? sumText(m_t.columns[i].field) : QString());
                if (!m_t.columns[0].sum) sums[0] = m_t.sumCaption;
                drawRow(y, sums, RowKind::Sums);
                y += m_t.rowHeight;
            }
            drawMemos(Band::Summary, y, page);
        }
        if (m_t.pageFooterHeight > 0)
            drawMemos(Band::PageFooter, bodyH - m_t.pageFooterHeight, page);
    }
}

bool Renderer::writePdf(const QString &path) const
{
    if (pageCount() == 0)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setResolution(300);
    print(&printer);
    return QFileInfo::exists(path);
}

// ---- preview ----

ReportUi &ReportUi::instance()
{
    static ReportUi ui;
    return ui;
}

void showPreview(const Template &t, const Data &d, QWidget *parent)
{
    Renderer renderer(t, d);
    if (renderer.pageCount() == 0)
        return;  // an empty report yields no page and no preview
    if (ReportUi::instance().preview) {
        ReportUi::instance().preview(t, d);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    renderer.setupPrinter(&printer);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("打印预览"));
    fitToScreen(&dlg, QSize(1000, 760));
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [&renderer](QPrinter *pr) { renderer.print(pr); });
    dlg.exec();
}

// ---- TemplateFile ----

TemplateFile::TemplateFile(const QString &name) : m_name(name) {}

QString TemplateFile::readPath() const
{
    return shippedFile(QStringLiteral("report/sp_") + m_name + QStringLiteral(".frf"));
}

QString TemplateFile::savePath() const
{
    return userFile(QStringLiteral("report/sp_") + m_name + QStringLiteral(".frf"));
}

bool TemplateFile::reload(QString *error)
{
    const QString path = readPath();
    if (!QFileInfo::exists(path))
        return true;
    Template t;
    if (!t.load(path, error))
        return false;
    m_current = t;
    m_loaded = true;
    return true;
}

} // namespace kv::report
