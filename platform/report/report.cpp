#include "report.h"
#include "platform/paths.h"
#include "platform/numbers.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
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

// How good a place is to end a line before a character, best first: where the text itself lets a
// line end, after a blank or between wide (Chinese) and other script first, else between ideographs
// or after a dash or slash before a letter; beside a symbol or between a letter and a digit; inside
// a word; inside a number (read as another number).
enum Rank { Blank, Opportunity, BesideSymbol, InsideWord, InsideNumber, Never };

bool partOfNumber(const QString &t, int i)
{
    if (i < 0 || i >= t.size()) return false;
    if (t[i].isDigit()) return true;
    // A decimal point or a thousands comma between digits.
    return (t[i] == QLatin1Char('.') || t[i] == QLatin1Char(',')) && i > 0 && i + 1 < t.size() && t[i - 1].isDigit() && t[i + 1].isDigit();
}

// Ideographs, kana and their full-width punctuation: the characters set in the square of Chinese text.
bool isWide(QChar c)
{
    const QChar::Script s = c.script();
    const ushort u = c.unicode();
    return s == QChar::Script_Han || s == QChar::Script_Hiragana || s == QChar::Script_Katakana || (u >= 0x3000 && u <= 0x303f)
           || (u >= 0xff00 && u <= 0xffef);
}

// The rank of ending a line before each position of the text (0 and the end: Never).
QList<int> breakRanks(const QString &text)
{
    const int n = int(text.size());
    QList<int> rank(n + 1, Never);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    for (int k = 1; k < n; ++k) {
        graphemes.setPosition(k);
        if (!graphemes.isAtBoundary() || text[k].isSpace() || text[k].isLowSurrogate())
            continue;  // a blank ends the line before it only after its run
        lines.setPosition(k);
        const QChar a = text[k - 1], b = text[k];
        if (a.isSpace() || (lines.isAtBoundary() && isWide(a) != isWide(b)))
            rank[k] = Blank;
        else if (lines.isAtBoundary())
            rank[k] = Opportunity;
        else if (partOfNumber(text, k - 1) && partOfNumber(text, k))
            rank[k] = InsideNumber;
        else if (!a.isLetterOrNumber() || !b.isLetterOrNumber() || a.isLetter() != b.isLetter())
            rank[k] = BesideSymbol;
        else
            rank[k] = InsideWord;
    }
    return rank;
}

QFont sized(const QFont &font, double pt)
{
    QFont f(font);
    f.setPointSizeF(pt);
    return f;
}

// A text measured at one size in a box: how wide a stretch of it prints, and how it fills lines.
class Filler {
public:
    Filler(const QString &text, const QList<int> &rank, const QFont &font, double pt, QPaintDevice *device, double width, double height)
        : m_text(text), m_rank(rank), m_fm(sized(font, pt), device), m_width(width)
    {
        m_capacity = std::max(1, int(std::floor(height / m_fm.height() + 1e-9)));
    }
    int capacity() const { return m_capacity; }
    const QFontMetricsF &metrics() const { return m_fm; }
    QString line(int from, int to) const
    {
        QString s = m_text.mid(from, to - from);
        while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
        return s;
    }
    bool fits(int from, int to) const { return m_fm.horizontalAdvance(line(from, to)) <= m_width; }
    // The farthest place after `from` where a line starting there may end, at a place of rank
    // `worst` or better (or the text's end); -1 when the first such piece is wider than the line.
    int farthest(int from, int worst) const
    {
        QList<int> ends;
        for (int k = from + 1; k < m_rank.size(); ++k)
            if (k == m_text.size() || m_rank[k] <= worst) ends << k;
        int lo = 0, hi = int(ends.size()) - 1, best = -1;
        while (lo <= hi) {  // a longer stretch is never narrower
            const int mid = (lo + hi) / 2;
            if (fits(from, ends[mid])) {
                best = ends[mid];
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        return best;
    }
    // Where each line starts when every line takes as much as it can: the fewest lines there are.
    // Empty when a piece does not fit a line or more than `room` lines are needed.
    QList<int> fill(int from, int worst, int room) const
    {
        QList<int> starts;
        for (int i = from; i < m_text.size();) {
            if (int(starts.size()) == room) return {};
            starts << i;
            i = farthest(i, worst);
            if (i < 0) return {};
        }
        return starts;
    }
    // Lines, no more than the box holds, that end at the best places: each line's end costs the
    // more the worse its place, so the text breaks where it reads best and no more often than it
    // must ("DN50-PN16-304" over "不锈钢", not "DN50-PN16-304不锈" over "钢"). Equal costs keep the
    // earlier lines full. Empty when the text does not fit.
    QList<int> placed(int worst) const
    {
        static constexpr int kCost[] = {1, 2, 4, 16, 64};  // by Rank
        const int n = int(m_text.size());
        constexpr qint64 none = std::numeric_limits<qint64>::max();
        QList<int> far(n, -2);  // -2: not measured yet
        auto farOf = [&](int i) { return far[i] == -2 ? (far[i] = farthest(i, worst)) : far[i]; };
        // cost[l][i]: the least cost of setting the text from i on at most l lines; next: where
        // the line starting at i then ends.
        QList<QList<qint64>> cost(m_capacity + 1, QList<qint64>(n + 1, none));
        QList<QList<int>> next(m_capacity + 1, QList<int>(n + 1, n));
        for (int l = 1; l <= m_capacity; ++l) {
            for (int i = n - 1; i >= 0; --i) {
                if (i > 0 && m_rank[i] > worst) continue;
                const int f = farOf(i);
                if (f == n) {
                    cost[l][i] = 0;
                    continue;
                }
                for (int j = f; j > i; --j) {
                    if (m_rank[j] > worst || cost[l - 1][j] == none) continue;
                    const qint64 c = kCost[m_rank[j]] + cost[l - 1][j];
                    if (c < cost[l][i]) {
                        cost[l][i] = c;
                        next[l][i] = j;
                    }
                }
            }
        }
        QList<int> starts;
        if (cost[m_capacity][0] == none) return starts;
        for (int i = 0, l = m_capacity; i < n; i = next[l--][i])
            starts << i;
        return starts;
    }
    QStringList lines(const QList<int> &starts) const
    {
        QStringList out;
        for (int i = 0; i < starts.size(); ++i)
            out << line(starts[i], i + 1 < starts.size() ? starts[i + 1] : int(m_text.size()));
        return out;
    }

private:
    const QString &m_text;
    const QList<int> &m_rank;
    QFontMetricsF m_fm;
    double m_width;
    int m_capacity = 1;
};

// The largest size in [lo, hi] at which the text fills no more lines than the box holds, ending
// lines at places of rank `worst` or better; 0 when none does, even at lo. To a twentieth of a point.
double largestFitting(const QString &text, const QList<int> &rank, const QFont &font, QPaintDevice *device,
                      double width, double height, double lo, double hi, int worst)
{
    auto fitsAt = [&](double s) {
        const Filler f(text, rank, font, s, device, width, height);
        return !f.fill(0, worst, f.capacity()).isEmpty();
    };
    if (fitsAt(hi)) return hi;
    if (!fitsAt(lo)) return 0;
    while (hi - lo > 0.05) {
        const double mid = (lo + hi) / 2;
        (fitsAt(mid) ? lo : hi) = mid;
    }
    return lo;
}

} // namespace

CellFit fitCell(const QString &raw, const QFont &font, QPaintDevice *device, double width, double height, CellKind kind, double zoom)
{
    const QString text = raw.trimmed();
    const double pt = font.pointSizeF();
    const QFontMetricsF fm(font, device);
    if (fm.horizontalAdvance(text) <= width)
        return {{text}, pt, false};
    if (kind == CellKind::Figure) {
        // A figure read as another number is worse than a small one: it shrinks until it fits.
        double s = pt * width / fm.horizontalAdvance(text);
        while (s > 0.5 && QFontMetricsF(sized(font, s), device).horizontalAdvance(text) > width)
            s *= 0.98;
        return {{text}, s, false};
    }
    const QList<int> rank = breakRanks(text);
    // Where the text itself lets lines end, at the best of those places the lines can afford.
    if (const double s = largestFitting(text, rank, font, device, width, height, std::min(pt, kWordFloorPt * zoom), pt, Opportunity)) {
        const Filler f(text, rank, font, s, device, width, height);
        return {f.lines(f.placed(Opportunity)), s, false};
    }
    // Else between characters too, at the largest size that fits. Not down to 6 pt does it break
    // inside a word or a number where beside a symbol or between a letter and a digit fits, nor
    // inside a number where inside a word fits: "2.5m" over "m" reads as 2.5 metres.
    const double floorPt = std::min(pt, kCharFloorPt * zoom);
    if (const double any = largestFitting(text, rank, font, device, width, height, floorPt, pt, InsideNumber)) {
        const double lo = std::min(any, kWordFloorPt * zoom);
        for (const int worst : {int(BesideSymbol), int(InsideWord), int(InsideNumber)}) {
            const double s = worst == InsideNumber ? any : largestFitting(text, rank, font, device, width, height, lo, any, worst);
            if (s > 0) {
                const Filler f(text, rank, font, s, device, width, height);
                return {f.lines(f.placed(worst)), s, false};
            }
        }
    }
    // Too long even so: the lines the box holds at the floor, in the largest font that keeps that
    // many, the last one ending in "…".
    const int n = Filler(text, rank, font, floorPt, device, width, height).capacity();
    double s = n == 1 ? pt : std::min(pt, height / (n * fm.height() / pt));
    while (s > floorPt && Filler(text, rank, font, s, device, width, height).capacity() < n)
        s *= 0.99;
    s = std::max(s, floorPt);
    const Filler f(text, rank, font, s, device, width, height);
    QList<int> starts{0};
    for (int i = 0; int(starts.size()) < n;) {
        i = f.farthest(i, InsideNumber);
        if (i <= 0 || i >= text.size()) break;
        starts << i;
    }
    QStringList lines = f.lines(starts);
    lines.last() = f.metrics().elidedText(f.line(starts.last(), int(text.size())), Qt::ElideRight, width);
    return {lines, s, true};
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
    dlg.resize(1000, 760);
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
