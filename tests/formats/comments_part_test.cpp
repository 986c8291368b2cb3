// Notes and threaded comments in files: persons, replies, dates, visibility and part texts.
#include "formats/xlsx/comments/comments_part.h"

#include <gtest/gtest.h>

#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using test::Parts;

// Checks notes and threaded comments in both directions. For reading, with_comments assembles a
// small package from XML strings and read_comments opens it and returns the first sheet's
// comments, which are compared with values built by note and thread. For writing,
// comments_part::thread_ids has to run first, because comments_xml and threaded_xml both take its
// result and must agree on the ids; threaded_xml also extends a list of persons shared between
// calls. The remaining tests save workbooks and look into the parts or open them again, which
// covers note visibility and the drawing as well.
const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Used as the namespace of the threaded comments and of the person list alike.
const std::string tc_ns = "http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments";

// Leaves the other fields at their defaults, so an expected note is hidden and has no replies or
// dates unless a test sets them.
Comment note(std::string author, std::string text) {
  Comment c;
  c.author = std::move(author);
  c.text = std::move(text);
  return c;
}

// Replies are pairs of author and text, in order. Dates are not set here; where a test adds them,
// entry 0 belongs to the opening comment and entry i + 1 to reply i.
Comment thread(std::string author, std::string text, std::vector<std::pair<std::string, std::string>> replies = {}) {
  Comment c = note(std::move(author), std::move(text));
  c.threaded = true;
  c.replies = std::move(replies);
  return c;
}

// A package whose sheet relates the given comments, threaded-comments and VML parts.
Parts with_comments(const std::string& comments, const std::string& threaded, const std::string& vml = "") {
  // A part and its relationship are added together, and only when its text is not empty, so a test
  // leaves a part out by passing "".
  std::vector<std::vector<std::string>> rels;
  Parts extra;
  if (!comments.empty()) {
    rels.push_back({"rId1", "comments", "../comments1.xml"});
    extra.emplace_back("xl/comments1.xml", comments);
  }
  if (!threaded.empty()) {
    rels.push_back({"rId2", "threadedComment", "../threadedComments/threadedComment1.xml"});
    extra.emplace_back("xl/threadedComments/threadedComment1.xml", threaded);
  }
  if (!vml.empty()) {
    rels.push_back({"rId3", "vmlDrawing", "../drawings/vmlDrawing1.vml"});
    extra.emplace_back("xl/drawings/vmlDrawing1.vml", vml);
  }
  // The person list is in the package even for tests without threads. Person {P3} has no
  // displayName, which lets a test check that the author then reads as empty.
  extra.emplace_back("xl/persons/person.xml",
                     "<personList xmlns=\"" + tc_ns + "\"><person displayName=\"Ann\" id=\"{P1}\"/>"
                     "<person displayName=\"Bob\" id=\"{P2}\"/><person id=\"{P3}\"/></personList>");
  // The legacyDrawing element is present even when no VML text was given; rId3 then names no
  // relationship of the sheet, and the file must still open without warnings. The rId3 of the
  // person list does not clash with it, because relationship ids are only unique within one part's
  // relationships.
  return test::sheet_package("<legacyDrawing r:id=\"rId3\"/>", "", rels, std::move(extra),
                             {{"rId3", "person", "persons/person.xml"}});
}

// Both arguments are pasted in as raw XML, so the caller must escape text itself. An authorId in
// the list is a zero-based index into the authors.
std::string comments_root(const std::string& authors, const std::string& list) {
  return std::string("<comments xmlns=\"") + test::ns_main + "\"><authors>" + authors + "</authors><commentList>" + list +
         "</commentList></comments>";
}

std::map<CellRef, Comment> read_comments(const Parts& parts) {
  std::vector<std::string> warnings;
  const Workbook wb = test::open_book(test::zip_parts(parts), &warnings);
  // Opening must give no warnings, even for input whose entries are dropped. The streamed front()
  // is evaluated only when the expectation fails, that is, when there is a warning to show.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  return wb.sheet(0).comments;
}

// The parse result is dereferenced unchecked, so pass only valid A1 references.
CellRef at(std::string_view a1) { return *CellRef::parse(a1); }

TEST(CommentsPart, ReadsNotes) {
  // The leading "Ann:" goes only when it names the comment's own author, along with a line break
  // after it; in B1 the space after the colon stays. C1 occurs twice and the later entry wins,
  // leaving an empty text once "Bob:" is removed. Author index 7 is past the list and gives an
  // empty author, and _x0009_ decodes to a tab. Entries with a bad or missing ref are dropped,
  // while E1 without any text is kept as an empty note.
  const auto got = read_comments(with_comments(
      comments_root("<author>Ann</author><author>Bob</author>",
                    "<comment ref=\"A1\" authorId=\"0\"><text><r><t>Ann:</t></r><r><t xml:space=\"preserve\">\nCheck this</t></r></text></comment>"
                    "<comment ref=\"B1\" authorId=\"0\"><text><t>Ann: ok</t></text></comment>"
                    "<comment ref=\"C1\" authorId=\"1\"><text><t>Ann: not Bob's</t></text></comment>"
                    "<comment ref=\"D1\" authorId=\"7\"><text><t>x_x0009_y</t></text></comment>"
                    "<comment ref=\"E1\"/>"
                    "<comment ref=\"nope\" authorId=\"0\"><text><t>lost</t></text></comment>"
                    "<comment authorId=\"0\"><text><t>lost</t></text></comment>"
                    "<comment ref=\"C1\" authorId=\"1\"><text><t>Bob:</t></text></comment>"),
      ""));
  const std::map<CellRef, Comment> want = {
      {at("A1"), note("Ann", "Check this")}, {at("B1"), note("Ann", " ok")}, {at("C1"), note("Bob", "")},
      {at("D1"), note("", "x\ty")},          {at("E1"), note("", "")},
  };
  EXPECT_EQ(got, want);
}

TEST(CommentsPart, ReadsThreadsWithPersonsAndReplies) {
  // {T1} has two replies tied to it by parentId; person {P9} is not in the list, so that reply has
  // an empty author. {T5} has no text element and reads as an empty reply. {T6} names a parent
  // that does not exist and {T7} has no cell, so both are left out.
  const std::string threads =
      "<ThreadedComments xmlns=\"" + tc_ns + "\">"
      "<threadedComment ref=\"B2\" dT=\"2024-03-01T09:30:00.00\" personId=\"{P1}\" id=\"{T1}\" done=\"1\"><text>Start</text></threadedComment>"
      "<threadedComment ref=\"B2\" personId=\"{P2}\" id=\"{T2}\" parentId=\"{T1}\"><text>first</text></threadedComment>"
      "<threadedComment ref=\"B2\" dT=\"2024-03-02T10:00:00\" personId=\"{P9}\" id=\"{T3}\" parentId=\"{T1}\"><text>second</text></threadedComment>"
      "<threadedComment ref=\"C3\" personId=\"{P3}\" id=\"{T4}\"><text> spaced </text></threadedComment>"
      "<threadedComment ref=\"C3\" dT=\"2024-04-01T00:00:00\" personId=\"{P2}\" id=\"{T5}\" parentId=\"{T4}\"/>"
      "<threadedComment ref=\"D4\" personId=\"{P1}\" id=\"{T6}\" parentId=\"{NOPE}\"><text>orphan</text></threadedComment>"
      "<threadedComment personId=\"{P1}\" id=\"{T7}\"><text>no cell</text></threadedComment>"
      "</ThreadedComments>";
  // The comments part also holds an entry for B2, where the thread must win over the placeholder.
  // E5 has no thread and stays a plain note.
  const auto got = read_comments(with_comments(
      comments_root("<author>tc={T1}</author><author>Old</author>",
                    "<comment ref=\"B2\" authorId=\"0\"><text><t>placeholder</t></text></comment>"
                    "<comment ref=\"E5\" authorId=\"1\"><text><t>plain note</t></text></comment>"),
      threads));
  Comment b2 = thread("Ann", "Start", {{"Bob", "first"}, {"", "second"}});
  b2.resolved = true;
  // A missing dT gives an empty string, so the dates stay in step with the opening comment and its
  // replies. The text is kept as found, here with its fraction of a second.
  b2.dates = {"2024-03-01T09:30:00.00", "", "2024-03-02T10:00:00"};
  Comment c3 = thread("", " spaced ", {{"Bob", ""}});
  c3.dates = {"", "2024-04-01T00:00:00"};
  const std::map<CellRef, Comment> want = {{at("B2"), b2}, {at("C3"), c3}, {at("E5"), note("Old", "plain note")}};
  EXPECT_EQ(got, want);
}

TEST(CommentsPart, NoteVisibilityFromTheDrawing) {
  // Row and column are zero-based, so 4 and 2 mean C5. The blanks and the plus sign check that the
  // number is read leniently.
  const std::string shape = "<v:shape><x:ClientData ObjectType=\"Note\"><x:Visible/><x:Row> +4 </x:Row><x:Column>2</x:Column>"
                            "</x:ClientData></v:shape>";
  auto vml = [&](const std::string& shapes) {
    return "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">" + shapes +
           "</xml>";
  };
  const std::string notes = comments_root("<author>A</author>",
                                          "<comment ref=\"C5\" authorId=\"0\"><text><t>n</t></text></comment>"
                                          "<comment ref=\"A1\" authorId=\"0\"><text><t>n</t></text></comment>"
                                          "<comment ref=\"B1\" authorId=\"0\"><text><t>n</t></text></comment>");
  // C5's shape sits two groups deep and must still be found. A1's shape is a note without a
  // Visible element, so it stays hidden. B1's shape has one but belongs to a button, so it says
  // nothing about the note.
  auto got = read_comments(with_comments(
      notes, "",
      vml("<v:group><v:group>" + shape + "</v:group></v:group>"
          "<v:shape><x:ClientData ObjectType=\"Note\"><x:Row>0</x:Row><x:Column>0</x:Column></x:ClientData></v:shape>"
          "<v:shape><x:ClientData ObjectType=\"Button\"><x:Visible/><x:Row>0</x:Row><x:Column>1</x:Column></x:ClientData></v:shape>")));
  EXPECT_TRUE(got.at(at("C5")).visible);
  EXPECT_FALSE(got.at(at("A1")).visible);
  EXPECT_FALSE(got.at(at("B1")).visible);

  // The same marks on a thread change nothing; a drawing that is not XML hides every note.
  got = read_comments(with_comments("", "<ThreadedComments xmlns=\"" + tc_ns +
                                            "\"><threadedComment ref=\"C5\" id=\"{T}\"><text>t</text></threadedComment></ThreadedComments>",
                                    vml(shape)));
  EXPECT_FALSE(got.at(at("C5")).visible);
  // The drawing breaks off inside a tag. The notes are still read, without a warning, and only
  // their visibility is lost.
  got = read_comments(with_comments(notes, "", "<xml><v:shape"));
  EXPECT_FALSE(got.at(at("C5")).visible);
}

// A note is shown by a Visible element saying so in the spreadsheet namespace, under whatever
// prefix the drawing gives it: empty or true shows, false hides; an element of that name in
// another namespace says nothing.
TEST(CommentsPart, NoteVisibilityIsReadByNamespace) {
  struct Case {
    const char* what;
    // decls holds the namespace declarations, x the prefix with its colon, and visible the element
    // under test.
    std::string decls, x, visible;
    bool shown;
  } cases[] = {
      {"empty", " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"", "x:", "<x:Visible/>", true},
      {"True", " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"", "x:", "<x:Visible>True</x:Visible>", true},
      {"False", " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"", "x:", "<x:Visible>False</x:Visible>", false},
      {"f, another prefix", " xmlns:xvml=\"urn:schemas-microsoft-com:office:excel\"", "xvml:", "<xvml:Visible> f </xvml:Visible>",
       false},
      {"empty, another prefix", " xmlns:xvml=\"urn:schemas-microsoft-com:office:excel\"", "xvml:", "<xvml:Visible/>", true},
      {"another namespace", " xmlns:x=\"urn:schemas-microsoft-com:office:excel\" xmlns:w=\"urn:other\"", "x:",
       "<w:Visible/>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The prefix is used for ClientData, Row and Column too, so the shape is matched to A1 in all
    // cases and only the Visible element decides the outcome. In the last case w: is bound to a
    // different namespace, so its Visible does not count although the local name is the same.
    const std::string drawing = "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\"" + c.decls + "><v:shape><" + c.x +
                                "ClientData ObjectType=\"Note\">" + c.visible + "<" + c.x + "Row>0</" + c.x + "Row><" + c.x +
                                "Column>0</" + c.x + "Column></" + c.x + "ClientData></v:shape></xml>";
    const auto got = read_comments(with_comments(
        comments_root("<author>A</author>", "<comment ref=\"A1\" authorId=\"0\"><text><t>n</t></text></comment>"), "",
        drawing));
    EXPECT_EQ(got.at(at("A1")).visible, c.shown);
  }
}

// A note whose shape gives no anchor is placed and sized by its style: drawn anew (shown by a
// command), it keeps that place and size rather than taking the default box.
TEST(CommentsPart, ANoteWithoutAnAnchorKeepsItsStyledBox) {
  // Row 1 and column 1 are zero-based and mean B2. The box is given only by the style's margins,
  // width and height, since there is no Anchor element.
  const std::string drawing =
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><v:shape "
      "id=\"_x0000_s1025\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:80pt;margin-top:20pt;width:150pt;"
      "height:75pt;z-index:1;visibility:hidden\"><x:ClientData ObjectType=\"Note\"><x:Row>1</x:Row><x:Column>1</x:Column>"
      "</x:ClientData></v:shape></xml>";
  Workbook wb = test::open_book(test::zip_parts(with_comments(
      comments_root("<author>A</author>", "<comment ref=\"B2\" authorId=\"0\"><text><t>n</t></text></comment>"), "",
      drawing)));
  // As read, the shape goes back as it was.
  EXPECT_NE(test::part_of(test::save_book(wb), "xl/drawings/vmlDrawing1.vml").find("width:150pt;height:75pt;z-index:1;visibility:hidden"),
            std::string::npos);
  // Changing the visibility means the stored shape can no longer go back unchanged, which forces
  // it to be drawn anew on the next save.
  wb.sheet_mut(0)->comments.at(at("B2")).visible = true;
  const std::string vml = test::part_of(test::save_book(wb), "xl/drawings/vmlDrawing1.vml");
  // Only the visibility at the end of the style differs from what was read; position, size and
  // z-index are carried over.
  EXPECT_NE(vml.find("style=\"position:absolute;margin-left:80pt;margin-top:20pt;width:150pt;height:75pt;z-index:1;"
                     "visibility:visible\""),
            std::string::npos)
      << vml;
  // No anchor may be made up, as the box is described by the style alone. The Visible element has
  // to be added along with the style's visibility, since that element is what the reader goes by.
  EXPECT_EQ(vml.find("<x:Anchor>"), std::string::npos) << vml;
  EXPECT_NE(vml.find("<x:Visible/>"), std::string::npos) << vml;
}

TEST(CommentsPart, IdentifiersAndDates) {
  EXPECT_EQ(comments_part::thread_id(2, 2), "{00000002-0000-4000-8001-000000000002}");
  // Both numbers are cut to fit their group. The first keeps its low 32 bits, so 1ABCDEF01 becomes
  // ABCDEF01; the second keeps its low 48 bits, so FFF123456789ABCD becomes 23456789ABCD.
  EXPECT_EQ(comments_part::thread_id(0x1ABCDEF01, 0xFFF123456789ABCD), "{ABCDEF01-0000-4000-8001-23456789ABCD}");
  // A date needs the dashes, the T and a time; a fraction and a zone may follow, but a trailing
  // blank may not. The last two entries test the length limit: the base text has 19 characters, so
  // 21 more give 40, which passes, and 22 more give 41, which fails.
  const std::vector<std::pair<std::string, bool>> dates = {
      {"2024-03-01T09:30:00Z", true},     {"2024-03-01T09:30:00", true},  {"2024-03-01T09:30:00.123+01:00", true},
      {"2024-03-01", false},              {"yesterday", false},           {"2024/03/01T09:30:00", false},
      {"2024-03-01 09:30:00", false},     {"2024-03-01T09:30:00 ", false}, {"2024-03-01T09:30:00" + std::string(21, '0'), true},
      {"2024-03-01T09:30:00" + std::string(22, '0'), false},
  };
  for (const auto& [d, ok] : dates) {
    SCOPED_TRACE(d);
    EXPECT_EQ(comments_part::iso_shaped(d), ok);
  }
}

TEST(CommentsPart, WritesThreadAndNoteParts) {
  Sheet s("S");
  Comment t = thread("Ann", "Look <here>", {{"Bob", "done & dusted"}});
  t.resolved = true;
  // The reply's date has no time part and so is not iso_shaped; the threaded part below must leave
  // out its dT attribute instead of writing it.
  t.dates = {"2024-03-01T09:30:00Z", "2024-03-01"};
  s.comments[at("A1")] = t;
  s.comments[at("B3")] = note("Cy", "plain\nnote");
  s.comments[at("C1")] = thread("Bob", "second", {{"Ann", "r1"}, {"Dee", "r2"}});
  // One counter runs through the sheet's threads, starting at 1: A1 takes 1 and its reply 2, C1
  // takes 3 and its replies 4 and 5. The first id of a list is the thread's own. The note in B3
  // gets no entry.
  const auto ids = comments_part::thread_ids(0, s);
  EXPECT_EQ(ids.at(at("A1")), (std::vector<std::string>{"{00000000-0000-4000-8001-000000000001}",
                                                         "{00000000-0000-4000-8001-000000000002}"}));
  EXPECT_EQ(ids.at(at("C1")).front(), "{00000000-0000-4000-8001-000000000003}");
  EXPECT_EQ(ids.at(at("C1")).back(), "{00000000-0000-4000-8001-000000000005}");
  EXPECT_EQ(ids.count(at("B3")), 0u);

  // A thread also appears here as an ordinary comment, with the replies added as "name: text"
  // lines. Its author is "tc=" plus the thread's id, and its xr:uid repeats that id, which ties it
  // to the threaded part. The note has neither shapeId nor uid. Its text contains a line break and
  // is therefore marked to preserve space.
  EXPECT_EQ(comments_part::comments_xml(s, ids),
            decl + "<comments xmlns=\"" + test::ns_main +
                "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"xr\""
                " xmlns:xr=\"http://schemas.microsoft.com/office/spreadsheetml/2014/revision\"><authors>"
                "<author>tc={00000000-0000-4000-8001-000000000001}</author><author>tc={00000000-0000-4000-8001-000000000003}</author>"
                "<author>Cy</author></authors><commentList>"
                "<comment ref=\"A1\" authorId=\"0\" shapeId=\"0\" xr:uid=\"{00000000-0000-4000-8001-000000000001}\"><text><r>"
                "<t xml:space=\"preserve\">Look &lt;here&gt;\nBob: done &amp; dusted</t></r></text></comment>"
                "<comment ref=\"C1\" authorId=\"1\" shapeId=\"0\" xr:uid=\"{00000000-0000-4000-8001-000000000003}\"><text><r>"
                "<t xml:space=\"preserve\">second\nAnn: r1\nDee: r2</t></r></text></comment>"
                "<comment ref=\"B3\" authorId=\"2\"><text><r><t xml:space=\"preserve\">plain\nnote</t></r></text></comment>"
                "</commentList></comments>");

  // The list starts with a person, as if an earlier sheet had added one. A person's id ends in the
  // position in this list, so Dee is 0, and Ann and Bob become 1 and 2 as they are first met.
  std::vector<std::string> persons = {"Dee"};
  const std::string p = "{00000000-0000-4000-8002-00000000000";
  EXPECT_EQ(comments_part::threaded_xml(s, ids, persons),
            decl + "<ThreadedComments xmlns=\"" + tc_ns + "\" xmlns:x=\"" + test::ns_main + "\">"
                "<threadedComment ref=\"A1\" dT=\"2024-03-01T09:30:00Z\" personId=\"" + p + "1}\" id=\"{00000000-0000-4000-8001-000000000001}\" done=\"1\">"
                "<text>Look &lt;here&gt;</text></threadedComment>"
                "<threadedComment ref=\"A1\" personId=\"" + p + "2}\" id=\"{00000000-0000-4000-8001-000000000002}\""
                " parentId=\"{00000000-0000-4000-8001-000000000001}\"><text>done &amp; dusted</text></threadedComment>"
                "<threadedComment ref=\"C1\" personId=\"" + p + "2}\" id=\"{00000000-0000-4000-8001-000000000003}\"><text>second</text></threadedComment>"
                "<threadedComment ref=\"C1\" personId=\"" + p + "1}\" id=\"{00000000-0000-4000-8001-000000000004}\""
                " parentId=\"{00000000-0000-4000-8001-000000000003}\"><text>r1</text></threadedComment>"
                "<threadedComment ref=\"C1\" personId=\"" + p + "0}\" id=\"{00000000-0000-4000-8001-000000000005}\""
                " parentId=\"{00000000-0000-4000-8001-000000000003}\"><text>r2</text></threadedComment>"
                "</ThreadedComments>");
  // Dee, already present, is found and not added twice, and neither are Ann and Bob when they
  // return in C1's thread.
  EXPECT_EQ(persons, (std::vector<std::string>{"Dee", "Ann", "Bob"}));

  // With notes only, the root element carries no extension namespaces, and a one-character text
  // needs no xml:space.
  Sheet notes("N");
  notes.comments[at("A1")] = note("A&B", "x");
  EXPECT_EQ(comments_part::comments_xml(notes, comments_part::thread_ids(3, notes)),
            decl + "<comments xmlns=\"" + test::ns_main + "\"><authors><author>A&amp;B</author></authors><commentList>"
                "<comment ref=\"A1\" authorId=\"0\"><text><r><t>x</t></r></text></comment></commentList></comments>");
}

TEST(CommentsPart, RoundTripThroughAWorkbook) {
  // A new workbook already has a sheet 0, so the two sheets pushed below make three.
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  // Visibility is stored in the drawing and not in the comments part, so this note covers the VML
  // on the way out and back.
  Comment shown = note("Ann", "visible note");
  shown.visible = true;
  s->comments[at("B2")] = shown;
  s->comments[at("D5")] = note("", "no author");
  Comment t = thread("Ann", "Thread", {{"Bob", "r1"}, {"Cy", "r2"}});
  t.resolved = true;
  // Three entries, for the opening comment and two replies. The empty ones must come back empty
  // and keep the third in place; that one is iso_shaped, otherwise it would not be written.
  t.dates = {"", "", "2024-03-01T09:30:00Z"};
  s->comments[at("C3")] = t;
  Sheet second("Two");
  second.comments[at("A1")] = thread("Bob", "other sheet");
  wb.sheets.push_back(Workbook::share(std::move(second)));
  Sheet third("Three");
  third.comments[at("A1")] = note("Zed", "only notes");
  wb.sheets.push_back(Workbook::share(std::move(third)));

  const std::string bytes = test::save_book(wb);
  // The part number counts from one but the id's first group holds the zero-based sheet index, so
  // the second sheet's threads are in threadedComment2.xml with ids starting at 00000001.
  EXPECT_NE(test::part_of(bytes, "xl/threadedComments/threadedComment2.xml")
                .find("id=\"{00000001-0000-4000-8001-000000000001}\""),
            std::string::npos);
  // The third sheet has only a note, so no threaded part may be written for it.
  EXPECT_EQ(test::part_of(bytes, "xl/threadedComments/threadedComment3.xml"), "(missing)");
  // Cy occurs only as the author of a reply, so this shows that reply authors reach the person
  // list too.
  EXPECT_NE(test::part_of(bytes, "xl/persons/person.xml").find("displayName=\"Cy\""), std::string::npos);
  const Workbook back = test::open_book(bytes);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.sheet(i).comments, wb.sheet(i).comments);
  }
}

}  // namespace
}  // namespace quorvane
