/*
 * Drives the report engine with one small template and checks the result at each stage: parsing
 * the template, expanding references, laying out bands over pages, and writing PDF, HTML, RTF,
 * printer and JSON output. The layout tests share one path: build an Engine from small_template(),
 * fill a table with rows(), pass its address to set_data, call prepare() and look up items by name
 * in the PreparedReport. Expected positions follow from the template's sizes in millimetres, so a
 * change to its band heights or margins shifts the numbers here. The output tests read the written
 * files back with pdftotext, pdffonts and unrtf, which must be installed.
 */
#include <QFont>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <QtTest>

#include "report/engine/report_engine.h"
#include "report/engine/report_output.h"
#include "report/engine/text_measure.h"

using namespace report;

namespace {

// A small page (body 70 mm high between the margins and the page footer) so
// that pagination shows with a handful of rows.
QByteArray small_template() {
  // The template sits in the Qt resources of the test program. If it can't be opened the result is
  // an empty array, so the failure shows up in the caller that parses it.
  QFile f(":/small_template.json");
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each inner list must give its values in the order a, b, text. Column a drives the outer group, b
// the inner one, and text is what m1 prints.
TableData rows(const QList<QStringList>& values) {
  TableData data({"a", "b", "text"});
  for (const QStringList& v : values) data.add_row(v);
  return data;
}

// The items of every page as "name:text", page by page.
QList<QStringList> names(const PreparedReport& r) {
  // An item with an empty text still appears, as its name and a bare colon, so "pf2:" in an
  // expected list means that it printed blank.
  QList<QStringList> out;
  for (const PreparedPage& p : r.pages) {
    QStringList page;
    for (const PageItem& i : p.items) page << i.name + ":" + i.text();
    out << page;
  }
  return out;
}

// Returns the first item of that name, or null. The pointer leads into the page's own list, so the
// report must outlive it.
const PageItem* find(const PreparedPage& page, const QString& name) {
  for (const PageItem& i : page.items)
    if (i.name == name) return &i;
  return nullptr;
}

QString run_tool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  // A program that can't start, runs over a minute or ends with an error gives a text beginning
  // with "failed: ". Checks that search for content then fail and show the reason in their
  // message.
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return "failed: " + p.readAllStandardError();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of an RTF file as a second reader sees it (its HTML form carries
// Chinese as character references).
QString rtf_text(const QString& path) {
  // Loading the HTML into a text document resolves the character references, so the caller can
  // compare plain Chinese text.
  QTextDocument doc;
  doc.setHtml(run_tool("unrtf", {"--html", path}));
  return doc.toPlainText();
}

}  // namespace

class TestReportEngine : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this once before the tests. The template asks for 細明體; the substitution gives a
  // machine without it a known face, the one outputs_carry_the_texts looks for in the PDF.
  void initTestCase() { QFont::insertSubstitution("細明體", "Noto Serif CJK TC"); }

  // Each row is a template with one fault, and reading it must throw instead of giving a
  // half-filled template.
  void template_refuses_faults_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("not json") << QByteArray("{bands:");
    QTest::newRow("unknown kind") << QByteArray("{\"bands\":[{\"kind\":\"side\",\"name\":\"x\"}]}");
    QTest::newRow("band without kind") << QByteArray("{\"bands\":[{\"name\":\"x\"}]}");
    // A group header prints when its condition changes, so one without a condition has no meaning.
    QTest::newRow("group without condition")
        << QByteArray("{\"bands\":[{\"kind\":\"group_header\",\"name\":\"g\"}]}");
    QTest::newRow("unknown side") << QByteArray(
        "{\"bands\":[{\"kind\":\"footer\",\"objects\":[{\"name\":\"o\",\"frame\":[\"middle\"]}]}]"
        "}");
    // The position is the string "5", not the number 5, and is not converted silently.
    QTest::newRow("text as position") << QByteArray(
        "{\"bands\":[{\"kind\":\"footer\",\"objects\":[{\"name\":\"o\",\"left\":\"5\"}]}]}");
  }
  void template_refuses_faults() {
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, Template::from_json(json));
  }

  void template_reads_objects() {
    Template t = Template::from_json(small_template());
    // This width of 80 is also behind auto_width_keeps_the_centre: half of it plus the left margin
    // of 10 gives the centre at 50.
    QCOMPARE(t.page.printable_width(), 80.0);
    TextObject* m2 = t.find_object("M2");  // letter case does not matter
    QVERIFY(m2);
    // The frame is a set of side flags joined by "or", so the comparison also proves that left and
    // right are off.
    QCOMPARE(m2->frame, unsigned(top_side | bottom_side));
    QCOMPARE(m2->valign, VAlign::center);
    QCOMPARE(m2->font.family, QString("細明體"));
    QCOMPARE(t.find_object("f1")->height, 5.0);
    QCOMPARE(t.find_object("h1")->height, 5.0);  // fills its band when no height is given
    QCOMPARE(t.find_band("h1"), t.find_band("H1"));
    // An unknown name gives null and no exception, so callers must check the result.
    QCOMPARE(t.find_band("nothing"), nullptr);
    QCOMPARE(field_of(t.find_band("H1")->condition), QString("a"));
  }

  void expands_references() {
    const TableData data = rows({{"1", "x", "hello"}});
    // The arguments after the text are the table, the row, the page number and the page total.
    // Blanks inside the brackets are tolerated, and text around a reference stays.
    QCOMPARE(expand_text("**[D.\"text\"]/[ D.\"b\" ]", &data, 0, 0, 0), QString("**hello/x"));
    QCOMPARE(expand_text("[Page#] of [TotalPages#]", &data, 0, 2, 3), QString("2 of 3"));
    // Page number 0 means not known yet: the reference becomes the page_mark character, to be
    // filled in later. A bracket that is no known reference, such as [x], stays as typed.
    QCOMPARE(expand_text("[Page#] [x]", &data, 0, 0, 0), QString(QChar(page_mark)) + " [x]");
    // A field the table lacks expands to nothing, while the text around it remains.
    QCOMPARE(expand_text("[D.\"missing\"]|", &data, 0, 0, 0), QString("|"));
    // Row -1 stands for no current record, so a field reference is empty even though the table has
    // a row.
    QCOMPARE(expand_text("[D.\"text\"]", &data, -1, 0, 0), QString());
  }

  void groups_print_on_change_and_on_outer_change() {
    Engine engine(Template::from_json(small_template()));
    // From r3 to r4 column b stays "y" but a goes from 1 to 2. The inner header must print again
    // there, since a change of the outer group restarts the groups inside it.
    const TableData data =
        rows({{"1", "x", "r1"}, {"1", "x", "r2"}, {"1", "y", "r3"}, {"2", "y", "r4"}});
    engine.set_data(&data);
    const PreparedReport r = *engine.prepare();
    QStringList all;
    // Page footers and the m2 cells are left out, so the list shows just the order of title,
    // headers, records and footer.
    for (const QStringList& page : names(r))
      for (const QString& n : page)
        if (!n.startsWith("pf") && !n.startsWith("m2")) all << n;
    QCOMPARE(all, QStringList({"t1:國立大學", "h1:A=1", "h2:B=x", "m1:r1", "m1:r2", "h2:B=y",
                               "m1:r3", "h1:A=2", "h2:B=y", "m1:r4", "f1:end"}));
  }

  void hooks_change_texts_and_hide_bands() {
    Engine engine(Template::from_json(small_template()));
    const TableData data = rows({{"1", "x", "r1"}, {"1", "y", "r2"}});
    engine.set_data(&data);
    // The hook hides the header of group x and leaves that of group y. The record under the hidden
    // header still prints, as the check for <r1> shows.
    engine.on_before_print("h2", [](PrintContext& ctx) { ctx.visible = ctx.value("b") != "x"; });
    engine.on_before_print(
        "M1", [](PrintContext& ctx) { ctx.object("m1")->text = "<" + ctx.value("text") + ">"; });
    // The footer hook below writes to this by reference, so it has to live until prepare()
    // returns.
    int last_pages = 0;
    engine.on_before_print("PF", [&](PrintContext& ctx) {
      // Page footers print in the second pass, when the number of pages is known; is_last_page()
      // could not be answered before that.
      QCOMPARE(ctx.pass, 2);
      ctx.object("pf2")->text = ctx.is_last_page() ? "last" : "";
      last_pages += ctx.is_last_page();
    });
    const PreparedReport r = *engine.prepare();
    const QStringList page = names(r).value(0);
    QVERIFY(!page.contains("h2:B=x"));
    QVERIFY(page.contains("h2:B=y"));
    QVERIFY(page.contains("m1:<r1>"));
    QVERIFY(page.contains("pf2:last"));
    // The hook added one for each call that saw the last page, so 1 means that a single footer was
    // treated as last.
    QCOMPARE(last_pages, 1);
    // The hooks changed copies: the template keeps its texts.
    QCOMPARE(engine.report_template().find_object("m1")->text, QString("[D.\"text\"]"));
  }

  void stretched_band_grows_every_object() {
    Engine engine(Template::from_json(small_template()));
    // The first record has four lines and the second one, which sets a grown band beside one at
    // its designed height of 10.
    const TableData data = rows({{"1", "x", "one\ntwo\nthree\nfour"}, {"1", "x", "short"}});
    engine.set_data(&data);
    const PreparedReport r = *engine.prepare();
    std::vector<const PageItem*> m1, m2;
    for (const PageItem& i : r.pages[0].items) {
      if (i.name == "m1") m1.push_back(&i);
      if (i.name == "m2") m2.push_back(&i);
    }
    QCOMPARE(m1.size(), size_t(2));
    QCOMPARE(m1[0]->lines.size(), size_t(4));
    QVERIFY(m1[0]->rect.height() > 10);
    // The text of m2 does not need the extra room, yet its cell must grow with the band or the
    // frames of the row would end at different heights.
    QCOMPARE(m2[0]->rect.height(), m1[0]->rect.height());
    QCOMPARE(m1[1]->rect.height(), 10.0);
    QCOMPARE(m1[1]->rect.top(), m1[0]->rect.bottom());  // the next record follows the grown one
    // Centred vertically in the grown cell.
    const PageItem& cell = *m2[0];
    // The baseline counts from the top of the cell, so half the cell's height is its middle. One
    // line height of leeway covers the distance between a baseline and the centre of its line.
    QVERIFY(qAbs(cell.lines[0].baseline - cell.rect.height() / 2) < cell.line_height);
  }

  void long_text_wraps_within_its_width() {
    Engine engine(Template::from_json(small_template()));
    const QString text(60, QChar(0x5B78));  // 學 × 60: wider than 40 mm
    const TableData data = rows({{"1", "x", text}});
    engine.set_data(&data);
    const PreparedReport r = *engine.prepare();
    const PageItem* m1 = find(r.pages[0], "m1");
    QVERIFY(m1->lines.size() > 1);
    // The width check alone would pass if characters were dropped at a break, so the lines are
    // joined again and compared with the whole text.
    QString joined;
    for (const TextLine& l : m1->lines) {
      QVERIFY(l.width <= m1->rect.width() - 2 * gap_x + 0.01);
      joined += l.text;
    }
    QCOMPARE(joined, text);
  }

  void auto_width_keeps_the_centre() {
    Engine engine(Template::from_json(small_template()));
    // No table is set here: a template can be prepared without data, and the title still prints.
    const PreparedReport r = *engine.prepare();
    const PageItem* t1 = find(r.pages[0], "t1");
    QVERIFY(t1->rect.width() < 40);
    // The left margin of 10 plus half the printable width of 80. The frame shrinks to the text on
    // both sides, so the centre stays at 50.
    QCOMPARE(t1->rect.center().x(), 10 + 40.0);
  }

  void pages_keep_headers_with_their_records() {
    Engine engine(Template::from_json(small_template()));
    engine.report_template().find_object("f1")->text = "end [Page#]/[TotalPages#]";
    QList<QStringList> values;
    // Column a changes after 7 records and b after 3, so page ends fall at different places in the
    // groups. Record 20, for example, has a = 2 and b = 6.
    for (int i = 0; i < 40; ++i)
      values << QStringList{QString::number(i / 7), QString::number(i / 3),
                            "r" + QString::number(i)};
    const TableData data = rows(values);
    engine.set_data(&data);
    const PreparedReport r = *engine.prepare();
    QVERIFY(r.page_count() > 3);
    QStringList records;
    for (int p = 0; p < r.page_count(); ++p) {
      const auto& items = r.pages[p].items;
      // Ends up as the last item on the page outside the page footer and m2. It must be a record
      // or the report footer: a header there would be cut off from its first record.
      QString last_body;
      for (const PageItem& i : items) {
        if (i.name == "m1") records << i.text();
        if (!i.name.startsWith("pf") && i.name != "m2") last_body = i.name;
        // The body is 70 high and starts at 10, so nothing in it may reach below 80. The small
        // excess allows for rounding.
        if (!i.name.startsWith("pf")) QVERIFY2(i.rect.bottom() <= 80.001, qPrintable(i.name));
      }
      QVERIFY2(last_body == "m1" || last_body == "f1", qPrintable(QString::number(p)));
      QCOMPARE(find(r.pages[p], "pf1")->text(), QString("%1/%2").arg(p + 1).arg(r.page_count()));
    }
    QCOMPARE(records.size(), 40);
    // The report footer prints on the last page, where page number and total are equal, so one
    // argument fills both places.
    QCOMPARE(find(r.pages.back(), "f1")->text(), QString("end %1/%1").arg(r.page_count()));
    QCOMPARE(records.first(), QString("r0"));
    QCOMPARE(records.last(), QString("r39"));
  }

  void keep_together_moves_a_group_that_fits_a_page() {
    Engine engine(Template::from_json(small_template()));
    // Title 10 + group a=1 (5+5+10) = 30 mm; group a=2 needs 5+5+4×10 = 50 mm, more
    // than the 40 left, so it starts page 2 whole.
    QList<QStringList> values{{"1", "x", "r0"}};
    for (int i = 1; i <= 4; ++i) values << QStringList{"2", "y", "r" + QString::number(i)};
    const TableData data = rows(values);
    engine.set_data(&data);
    const PreparedReport r = *engine.prepare();
    // Without keeping the group together its headers and three records, 5+5+3×10 = 40, would just
    // fill page 1 and leave r4 alone on page 2.
    QCOMPARE(r.page_count(), 2);
    QVERIFY(!r.page_text(0).contains("A=2"));
    QVERIFY(r.page_text(1).startsWith("A=2"));
  }

  // Bands taller than a page continue on the next pages, cut between lines.
  void oversized_bands_continue_on_next_pages() {
    Engine engine(Template::from_json(small_template()));
    // One record of 40 lines and a report footer of 60: each is taller than the 70 mm body by
    // itself, so moving it to a new page can't make it fit.
    QStringList row, memo;
    for (int i = 1; i <= 40; ++i) row << QString("r%1").arg(i);
    for (int i = 1; i <= 60; ++i) memo << QString("<b>m%1</b>").arg(i);
    engine.report_template().find_object("f1")->text = memo.join("\n");
    const TableData data = rows({{"1", "x", row.join("\n")}});
    engine.set_data(&data);
    const PreparedReport r = *engine.prepare();
    QVERIFY(r.page_count() >= 3);
    // The pieces are gathered from all pages in order, so a line lost or repeated at a cut makes
    // the lists differ.
    QStringList rows_seen, memo_seen;
    for (int p = 0; p < r.page_count(); ++p)
      for (const PageItem& i : r.pages[p].items) {
        if (i.name == "m1") rows_seen << i.text().split('\n', Qt::SkipEmptyParts);
        if (i.name == "f1") memo_seen << i.text().split('\n', Qt::SkipEmptyParts);
        if (!i.name.startsWith("pf")) QVERIFY2(i.rect.bottom() <= 80.001, qPrintable(i.name));
      }
    QCOMPARE(rows_seen, row);
    // The footer f1 reads tags as formatting, so its text comes back without them. The expected
    // list is stripped the same way.
    QCOMPARE(memo_seen.join(','), QString(memo.join(',')).remove("<b>").remove("</b>"));
    // The cut edges carry no frame line; the outer edges keep theirs.
    const PageItem* first = find(r.pages[0], "m1");
    QCOMPARE(first->frame, unsigned(left_side | right_side | top_side));
    QCOMPARE(find(r.pages[1], "m1")->frame & top_side, 0u);
  }

  void html_lines_keep_tags_balanced() {
    // The bold run crosses the break: it is closed at the end of the first line and opened again
    // on the second, so each line can be drawn or written alone.
    QCOMPARE(html_lines("a<b>b<br/>c</b>d<br/><i>e</i>"),
             QStringList({"a<b>b</b>", "<b>c</b>d", "<i>e</i>"}));
    // Sanitizing comes first because it turns the newline into the break at which html_lines
    // splits. The colour is repeated on both lines.
    QCOMPARE(html_lines(sanitize_html("<font color=red>x\ny</font>")),
             QStringList({"<font color=\"red\">x</font>", "<font color=\"red\">y</font>"}));
  }

  void empty_data_prints_title_footer_and_page_footer() {
    Engine engine(Template::from_json(small_template()));
    const TableData data = rows({});
    engine.set_data(&data);
    const PreparedReport r = *engine.prepare();
    // With no records there are no group headers or record bands, but the report still has one
    // page, counted as 1/1.
    QCOMPARE(names(r), QList<QStringList>({{"t1:國立大學", "f1:end", "pf1:1/1", "pf2:"}}));
  }

  void progress_can_cancel() {
    Engine engine(Template::from_json(small_template()));
    const TableData data = rows({{"1", "x", "r"}});
    engine.set_data(&data);
    // A callback that returns false stops the work, and the empty result tells the caller that
    // nothing was made. The next call shows that the engine can be used again afterwards.
    QVERIFY(!engine.prepare([](int, int) { return false; }));
    const PreparedReport r = *engine.prepare();
    QVERIFY(!pdf_document(r, "t", [](int, int) { return false; }));
    QVERIFY(!html_document(r, "t", [](int, int) { return false; }));
    QVERIFY(!rtf_document(r, [](int, int) { return false; }));
  }

  void html_tags_are_kept_or_escaped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::newRow("plain") << "a & b"
                           << "a &amp; b";
    // Tags match in either letter case and come out in lower case.
    QTest::newRow("tags") << "<b>x</B><i>y</i>"
                          << "<b>x</b><i>y</i>";
    QTest::newRow("line breaks") << "a\nb<br>c"
                                 << "a<br/>b<br/>c";
    // A tag that is not supported prints as text and is not removed, so no stored character
    // disappears.
    QTest::newRow("unknown tag") << "<script>x</script>"
                                 << "&lt;script&gt;x&lt;/script&gt;";
    QTest::newRow("unclosed") << "<u>x"
                              << "<u>x</u>";
    QTest::newRow("stray close") << "x</b>"
                                 << "x";
    QTest::newRow("colour") << "<font color=red>r</font>"
                            << "<font color=\"red\">r</font>";
    // A font tag without a colour is escaped like an unknown tag. Its closing tag then has nothing
    // to close and is dropped, like the stray one above.
    QTest::newRow("attribute dropped") << "<font face=x>r</font>"
                                       << "&lt;font face=x&gt;r";
  }
  void html_tags_are_kept_or_escaped() {
    QFETCH(QString, text);
    QFETCH(QString, html);
    QCOMPARE(sanitize_html(text), html);
  }

  void outputs_carry_the_texts() {
    Engine engine(Template::from_json(small_template()));
    // The second text looks like markup, but m1 is a plain text object, so each output must show
    // the tags and the ampersand as typed.
    const TableData data = rows({{"1", "x", "國立大學文學院"}, {"1", "y", "<b>粗</b> & 細"}});
    engine.set_data(&data);
    const PreparedReport r = *engine.prepare();
    QTemporaryDir dir;

    const QString pdf = dir.filePath("r.pdf");
    save_document(pdf, *pdf_document(r, "t"));
    const QString text = run_tool("pdftotext", {pdf, "-"});
    // Radicals share glyphs with these ideographs; the text must read as typed.
    QVERIFY2(text.contains("國立大學文學院"), qPrintable(text));
    QVERIFY(text.contains("<b>粗</b> & 細"));
    const QString fonts = run_tool("pdffonts", {pdf});
    QVERIFY2(fonts.contains("NotoSerifCJK"), qPrintable(fonts));
    // The first two lines of pdffonts are headings. In the others " yes " comes from the columns
    // on embedding, subsetting and Unicode mapping.
    for (const QString& line : fonts.split('\n').mid(2, -1))
      if (!line.isEmpty()) QVERIFY2(line.contains(" yes "), qPrintable(line));

    // Reading the page with an XML parser checks well-formedness as well as content: an unescaped
    // < or & would end in an error.
    QXmlStreamReader xml(*html_document(r, "t"));
    QStringList texts;
    int pages = 0;
    while (!xml.atEnd()) {
      xml.readNext();
      if (xml.isStartElement() && xml.attributes().value("class") == QLatin1String("page")) ++pages;
      if (xml.isCharacters() && !xml.isWhitespace()) texts << xml.text().toString();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(pages, 1);
    QVERIFY(texts.contains("國立大學文學院"));
    QVERIFY(texts.contains("<b>粗</b> & 細"));

    const QString rtf = dir.filePath("r.rtf");
    save_document(rtf, *rtf_document(r));
    const QString read = rtf_text(rtf);
    QVERIFY2(read.contains("國立大學文學院"), qPrintable(read));
    QVERIFY(read.contains("<b>粗</b> & 細"));
  }

  // The printer draws the same pages; a range prints only those.
  void printing_draws_the_chosen_pages() {
    Engine engine(Template::from_json(small_template()));
    QList<QStringList> values;
    for (int i = 0; i < 30; ++i) values << QStringList{"1", "x", "r" + QString::number(i)};
    const TableData data = rows(values);
    engine.set_data(&data);
    const PreparedReport r = *engine.prepare();
    QVERIFY(r.page_count() >= 3);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("p.pdf"));
    // Pages count from 1 and both ends are included, so this prints two pages.
    QVERIFY(print_report(r, printer, {}, 2, 3));
    const QString text = run_tool("pdftotext", {"-layout", dir.filePath("p.pdf"), "-"});
    // pdftotext ends each page with a form feed, so the count is the number of pages printed.
    QCOMPARE(text.count('\f'), 2);
    // A page keeps its number within the whole report; the range does not start again at 1.
    QVERIFY2(text.contains(QString("2/%1").arg(r.page_count())), qPrintable(text));
    QVERIFY(!text.contains("國立大學"));  // the title is on page 1
  }

  void prepared_reports_keep_as_files() {
    Engine engine(Template::from_json(small_template()));
    const TableData data = rows({{"1", "x", "國立\n大學"}, {"2", "y", "<b>粗</b>"}});
    engine.set_data(&data);
    const PreparedReport r = *engine.prepare();
    const PreparedReport back = PreparedReport::from_json(r.to_json());
    QCOMPARE(back.page_count(), r.page_count());
    QCOMPARE(back.page.margin_left, 10.0);
    // Comparing the finished documents byte by byte covers the positions, fonts and frames they
    // use, without listing the fields.
    QCOMPARE(*html_document(back, "t"), *html_document(r, "t"));
    QCOMPARE(*rtf_document(back), *rtf_document(r));

    QVERIFY_THROWS_EXCEPTION(std::runtime_error, PreparedReport::from_json("{}"));
    QByteArray foreign = r.to_json();
    // Puts a tag that sanitize_html would not keep into the stored footer text. The check after it
    // makes sure the replacement took place, or the refusal would prove nothing.
    foreign.replace("\"html\":\"end\"", "\"html\":\"<img src=\\\"/etc/passwd\\\">\"");
    QVERIFY(foreign != r.to_json());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, PreparedReport::from_json(foreign));
  }

  void saving_leaves_nothing_half_written() {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pdf");
    save_document(path, "first");
    save_document(path, "second");
    // A folder that already has the target's name makes the write fail at that path.
    QVERIFY(QDir(dir.path()).mkdir("taken.pdf"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, save_document(dir.filePath("taken.pdf"), "x"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             save_document(dir.filePath("missing/out.pdf"), "x"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList({"out.pdf", "taken.pdf"}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("second"));
    // Closed so that the same object can open the file again below and read what is then on disk.
    f.close();

    // Several files all or none: a later one failing leaves the earlier as they were.
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error,
        save_documents(
            {{path, "third"}, {dir.filePath("new.html"), "x"}, {dir.filePath("taken.pdf"), "y"}}));
    // Both paths lead to the same file in different spellings. The set is refused, since one entry
    // would overwrite the other.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             save_documents({{path, "a"}, {dir.path() + "/./out.pdf", "b"}}));
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList({"out.pdf", "taken.pdf"}));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("second"));
  }
};

// Starts a Qt application before the tests, which fonts and text measuring need. The moc file is
// included because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestReportEngine)
#include "test_report_engine.moc"
