#pragma once
// Print templates of our own format (report/sp_<name>.frf, JSON): named memos in four bands and a
// data band over the rows of a list, with sums. The renderer paints on any QPrinter (preview, paper,
// PDF); what a template may not say, the program supplies through Data.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QFont;
class QPainter;
class QPaintDevice;
class QPrinter;
class QImage;
class QPageSize;
class QRectF;

namespace kv::report {

enum class Band { Title, PageHeader, Summary, PageFooter };
enum class Align { Left, Center, Right };

QString bandName(Band b);          // 标题, 页眉, 汇总, 页脚
Band bandFromName(const QString &name);
QString alignName(Align a);        // 左, 中, 右
Align alignFromName(const QString &name);

// A text object. Its text may hold [name] references: a memo value or record field of the Data,
// [PAGE], [PAGES], [DATE], [TIME], [COUNT] or [SUM:field].
struct Memo {
    QString name;
    Band band = Band::Title;
    QString text;
    double x = 0, y = 0, w = 60, h = 6;  // mm, from the band's top left corner
    double fontSize = 10;
    bool bold = false;
    Align align = Align::Left;
    bool frame = false;
};

// A straight line drawn in a band, from (x1, y1) to (x2, y2), mm from the band's top left corner.
struct Line {
    Band band = Band::Title;
    double x1 = 0, y1 = 0, x2 = 60, y2 = 0;
    double width = 0.3;  // mm
};

struct Column {
    QString field;
    QString title;
    double width = 25;  // mm
    Align align = Align::Left;
    bool sum = false;
};

struct Template {
    QString pageSize = QStringLiteral("A4");  // A4, A5, B5, Letter
    bool landscape = false;
    double marginLeft = 15, marginTop = 12, marginRight = 15, marginBottom = 12;  // mm
    double titleHeight = 20, pageHeaderHeight = 0, summaryHeight = 12, pageFooterHeight = 8;
    double rowHeight = 7;
    double fontSize = 9;
    QString dataSource = QStringLiteral("frDBDataSet1");
    QString sumCaption = QStringLiteral("合计");
    QList<Memo> memos;
    QList<Column> columns;
    QList<Line> lines;

    bool isEmpty() const { return memos.isEmpty() && columns.isEmpty() && lines.isEmpty(); }
    Memo *memo(const QString &name);
    QByteArray toJson() const;
    // False (and the template unchanged) when the bytes are no template of ours.
    bool fromJson(const QByteArray &bytes, QString *error = nullptr);
    bool load(const QString &path, QString *error = nullptr);
    bool save(const QString &path) const;
};

// What fills a template at print time.
struct Data {
    QMap<QString, QString> memos;   // memo name -> text that replaces the memo's own
    QVariantMap record;             // header fields for [field] references
    QStringList fields;             // data band fields
    QList<QStringList> rows;        // the band's rows, display texts, in print order
    QMap<QString, QString> sums;    // field -> sum as shown; missing ones are summed here
    QMap<QString, QString> titles;  // field -> caption, offered by the designer for new columns
    // Fields of number columns (quantities, prices, amounts, counts: their type and mask say so).
    // Their values print as figures; every other field's, a code of digits too, prints as text.
    QStringList numberFields;
    int fieldIndex(const QString &field) const;
    bool isNumberField(const QString &field) const;
};

// How a text prints in a box of so many device pixels (a data-band cell or a memo), as a person
// would write it by hand there: on one line in the box's font when it fits. A figure (the value of
// a number column) that does not fit goes smaller on one line, never cut nor broken. Any other text
// takes the largest size down to 6 pt at which it breaks only where a line may end (blanks, between
// ideographs, after a slash or a dash before a letter: the Unicode line-breaking rules) into no more
// lines than the box holds, a smaller single line being such a layout too; only where none fits
// does a word break between its characters, beside a symbol or between a letter and a digit, and
// below 6 pt (down to 5.5) the better places still win over a larger size. A number (digits,
// decimal point, sign) is parted only where no layout keeping it whole fits down to 5.5 pt. No line
// starts with closing punctuation, a slash or a hyphen nor ends with an opening bracket, unless
// the text would be cut otherwise. At the size chosen each line takes as much as fits, giving room
// up only to keep a lone character or unit off a line of its own and a number with its unit; the
// last line takes what is left. A text that fits nowhere is set at 5.5 pt, its lines ending at
// their best places and the last in "…". Lines are measured as drawn, whatever the script's
// direction. `zoom` scales those floors for a page drawn at another scale (the designer's).
enum class CellKind { Text, Figure };
struct CellFit {
    QStringList lines;
    double pointSize = 0;
    bool cut = false;
};
CellFit fitCell(const QString &text, const QFont &font, QPaintDevice *device, double width, double height,
                CellKind kind = CellKind::Text, double zoom = 1);
// Draws every line of the text as fitCell fits it in `inner`, in the painter's font and device.
void drawCell(QPainter &p, const QRectF &inner, int align, const QString &text, CellKind kind = CellKind::Text, double zoom = 1);
// Where a text stands inside its frame: a data-band cell's and a memo's, in device pixels of so
// many per mm. The print, the designer's page and whoever measures them use these.
QRectF cellTextRect(const QRectF &frame, double pxPerMm);
QRectF memoTextRect(const QRectF &box, double pxPerMm);

class Renderer {
public:
    Renderer(const Template &t, const Data &d);
    // Pages the template yields over the data; 0 for an empty template.
    int pageCount() const;
    // Prints every page on the printer (page size and margins set from the template).
    void print(QPrinter *printer) const;
    bool writePdf(const QString &path) const;
    // Applies the template's page set-up to a printer.
    void setupPrinter(QPrinter *printer) const;
    // The text a memo prints on a page (after values and references are filled in).
    QString memoText(const Memo &m, int page, int pages) const;
    // Data rows printed on each page, in order.
    QList<QList<int>> pageRows() const;
    // Paints every page on a painter whose origin is the printable area's top left, at so many
    // device pixels per mm; nextPage is called between pages. The one drawing path of print,
    // preview and PDF.
    void render(QPainter &p, double pxPerMm, const std::function<void()> &nextPage) const;
private:
    QString expand(const QString &text, int page, int pages) const;
    QString sumText(const QString &field) const;
    Template m_t;
    Data m_d;
};

// The paper size of a template's page ("A4", "A5", "B5", "Letter") and its printable height in mm.
QPageSize pageSizeOf(const QString &name);
double bodyHeight(const Template &t);

// Where print and design go: the real dialogs, or a test that looks at the rendered report.
class ReportDesigner;
struct ReportUi {
    // Called instead of QPrintPreviewDialog when set.
    std::function<void(const Template &, const Data &)> preview;
    // Called instead of running the designer modally when set.
    std::function<void(ReportDesigner &)> design;
    static ReportUi &instance();
};

// Shows the preview (or hands it to ReportUi::preview). An empty template shows nothing.
void showPreview(const Template &t, const Data &d, QWidget *parent = nullptr);

// The template of a printing form, report/sp_<name>.frf: the user's copy below the data home, else
// the one shipped beside the program. Keeps the template loaded last, as the form's report did.
class TemplateFile {
public:
    explicit TemplateFile(const QString &name);
    QString name() const { return m_name; }
    QString readPath() const;   // where the template is read from now
    QString savePath() const;   // the user's copy
    // Reads the file when it exists; a missing or unreadable file keeps what was loaded before. False
    // (with the reason in *error) when the file is there but holds no template that can be read.
    bool reload(QString *error = nullptr);
    const Template &current() const { return m_current; }
    bool loaded() const { return m_loaded; }
private:
    QString m_name;
    Template m_current;
    bool m_loaded = false;
};

} // namespace kv::report
