// The host's pass over the parsed main part before the style sheet runs, and the recursion
// limits the transform runs under.
//
// XSLT 1.0 has no way to find, in constant time per paragraph, where a list starts and ends,
// how Word counts its items, which paragraph a row of bookmarks between paragraphs belongs
// to, how many rows a vertical merge spans, or whether a page break comes before any text
// of its paragraph: it can only walk the siblings one recursive call at a time (as deep as
// the row is long) or search them all again for every node. This pass works all of them
// out in one walk over the tree, each row of siblings and each table's rows looked at once,
// and writes them as attributes in
// kKavoNamespace (XmlStreams.h), which docx2html_ie.xslt reads: every part the sheet draws
// text from (the main part, notes, comments, headers, footers) goes through it.
//
// What the pass writes, in the namespace as hostNamespace() declares it:
//
//   w:p           id="N"         a number of its own, on paragraphs the others refer to and
//                                on the first item of every list
//   w:p numbered  at="iN.K"      on the other items of a list: N the id of its first item,
//                                K the item's place in the list, the first item being 0
//                 lists="K"      on an item with lists nested in it: how many
//                 in="lN.K"      on a list's first item, when the list is nested: N the id
//                                of the item of the enclosing list it is nested in, K its
//                                place among the lists nested there, from 0
//                 items="K"      on a list's first item: how many items the list has
//   w:r           marker="1"     the run the paragraph pass (Paragraphs.h) puts first in
//                                every list item whose level shows a marker: the marker
//                                as Word shows it ("1.2.", "Article 3:", a bullet, counted
//                                as Word counts, ListNumbers.h) in a w:t, then a w:tab
//                                for the suffix "tab" (a space ends the text for
//                                "space"), in the mark's and level's run properties; the sheet
//                                draws it as span.marker, and the list itself without
//                                the browser's numbers. Its text is not the paragraph's
//                                own for leads= below.
//   w:p           bookmarks="K"  on a paragraph after a row of bookmarks: how many of
//                                them start a bookmark
//   w:bookmarkStart before="bN.K"
//                                N the id of the paragraph that follows its row of
//                                bookmarks and writes the anchor, K its place among them,
//                                from 0; absent when no paragraph follows
//   w:tc          rowspan="N"    on the first cell of a vertical merge that spans N > 1 rows
//   w:br          leads="1"      on a page break (w:type "page") in a run of a paragraph
//                                (w:p/w:r/w:br) before any text of that paragraph
//                                (a w:t with text anywhere in it): the paragraph's own
//                                page break before, where one after text breaks the line
//   w:sectPr      name="section" on the first section's properties (a paragraph's, or the
//                                body's own when there is one section); main part only
//                 name="sK"      on the properties of the K-th section of the main part's
//                                body (K from 1), when they are not the first section's
//   kavo:section  properties="sK" an element the pass puts around each section's nodes in
//                                the main part's w:body, in their place: the blocks after
//                                the one that ends the section before (the first section:
//                                from the body's first) up to and including the block
//                                that ends it, a child of the body with a paragraph's
//                                w:pPr/w:sectPr in it; the last section, the nodes after
//                                the last such block, with the body's own w:sectPr (left
//                                unwrapped when that is all they hold). properties is
//                                the name of the section's w:sectPr ("section" or "sK";
//                                absent when it has none: a body without its own); main
//                                part only. The sheet draws each
//                                section's text columns from there without looking for
//                                where the section ends. number="K" (K from 1) on each,
//                                and header="ID" and footer="ID": the relationship ids of
//                                the header its start shows and the footer its end
//                                shows, as Word resolves them (a kind a section lacks is
//                                the section before's; the first-page ones with
//                                w:titlePg, else the default ones), each only where it
//                                changes: a header where it is not the section before's,
//                                a footer where it is not the next section's, and the
//                                last section's always. In the properties a section
//                                names, w:cols/@w:sep is there only when it is on (as
//                                "1") and w:cols/@w:equalWidth only when it is off ("0").
//   kavo:notes    name="notes"   a last child of the document element: a kavo:fn, kavo:en or
//                                kavo:cm with the reference's w:id for each footnote, endnote
//                                and comment, at its first reference, in document order;
//                                main part only
//   w:r           commented="1"  on a run (not a marker) inside the range of a comment: after
//                                a w:commentRangeStart and before the w:commentRangeEnd of
//                                the same w:id, in document order, across runs and paragraphs
//   w:footnoteReference, w:endnoteReference, w:commentReference
//                 again="1"      on a later reference to a note or comment already referred
//                                to: its mark links to the note but is not the anchor the
//                                note links back to (the page has each anchor once)
//
// The paragraph pass writes its own in the same namespace: the faces, sizes, colours and
// weights of the page, paragraphs and runs (kavo:font, kavo:family, kavo:sz, kavo:color,
// kavo:b, kavo:i, kavo:caps, kavo:smallCaps and kavo:look, the element kavo:normal; RunLook.h).
//
// The values of at, in, before and name are registered as the document's ids (the only
// ones: a document's own xml:id attributes are dropped from the table), and the style sheet
// reaches each annotated node with id(), one hash search, where a key would first search the
// whole document and //w:footnoteReference would walk it. A group (a list's items, the
// lists in an item, the bookmarks before a paragraph) is reached one member at a time, never
// as one id() of all its members: libxml2 adds the nodes of an id() one at a time with a
// check against every node already there, which is quadratic in the size of the group.
// Each attribute costs a few hundred bytes of the tree, so the pass writes no more of them
// than the style sheet reads.
//
// The rules, in the style sheet's own terms: a numbered paragraph is a w:p with a
// w:pPr/w:numPr/w:numId whose w:val is not "0"; its numbering is the first such w:val, its
// level the first w:ilvl w:val when that is a number, else 0. Consecutive numbered sibling
// paragraphs form a row. In a row, a paragraph continues the list of the nearest paragraph
// before it at its own level or above when that one has the same level and numbering; else
// it starts a list, nested in the item of the nearest paragraph before it at a level above,
// or at the top when there is none. The numbers are counted once, by the paragraph pass
// (ListNumbers.h), which writes each item's marker.
// A document cannot bring attributes of the namespace itself: XmlStreams::parsePart leaves
// them out.
#ifndef KAVO_DOCX2HTML_NUMBERINGPASS_H
#define KAVO_DOCX2HTML_NUMBERINGPASS_H

#include <string>

#include <libxml/tree.h>
#include <libxslt/xsltInternals.h>

#include "docx2html/word/Normalise.h"

namespace docx2html {

// The namespace `href` as `part`'s document element binds it: the document's own binding
// when it has one there, else a new one under `prefix`, or "PREFIX2", "PREFIX3" ... the
// first the document element does not bind already. A document cannot take the prefix the
// host writes under: one is found after the document is read, however many it declares.
// Null only when memory runs out.
xmlNsPtr declaredNamespace(xmlDocPtr part, const char* href, const char* prefix);

// kKavoNamespace on `part`, under "kavo" when that is free (declaredNamespace).
xmlNsPtr hostNamespace(xmlDocPtr part);

// Whether `paragraph` is numbered, an item of a list, by the rule above.
bool isNumbered(xmlNodePtr paragraph);

// What the pass found that bounds the style sheet's recursion.
struct Annotations {
    long elementNesting = 0;  // elements inside elements, counting the document element
    long listNesting = 0;   // lists inside lists, counting the outermost: 1 for a flat list
    long largestGroup = 0;  // the most items of one list, lists of one item or bookmarks of one row
};

// Writes the annotations above into `document`, a parsed WordprocessingML part: the main
// part, or one the page shows beside it (a note, comment, header or footer part).
// `clock` may stop it.
enum class Part { Main, Side };
Annotations annotateDocument(xmlDocPtr document, Part part, PassClock& clock);

// The recursion a transform of one document is allowed. With the annotations the style
// sheet's templates nest as deep as the document's elements do, a dozen or so for each
// list inside a list, and twice the binary digits of a group's size where it goes through
// a group by halves; never as far as a row, a list or a table is long. The limits follow
// from those with room to spare, libxslt's own defaults as the floor, up to kMaxTemplates:
// each nested template takes a few hundred bytes of the thread's stack, and a document
// that would need more fails before the transform, with one line saying so.
struct TransformLimits {
    static constexpr long kMaxTemplates = 10000;

    int templateDepth = 0;  // for xsltTransformContext::maxTemplateDepth
    int templateVars = 0;   // for xsltTransformContext::maxTemplateVars

    void applyTo(xsltTransformContextPtr context) const;
};

// The limits for a document as annotated; throws Error naming `shownAs` (such as "in.docx:
// word/document.xml") when it would need more than TransformLimits::kMaxTemplates.
TransformLimits transformLimits(const Annotations& found, const std::string& shownAs);

// Replies to comments, as Word 2013 keeps them (commentsExtended: each comment by the
// w14:paraId of its last paragraph, with the paraId of the comment it answers and whether it
// is done). Each kavo:cm of the main part's notes (annotateDocument) whose comment answers
// another listed there gets kavo:parent, that comment's w:id, and kavo:number, its place
// in the list; one marked done gets kavo:done. A chain of replies that leads back into
// itself, or deeper than 32, is cut: those comments stand alone.
void markCommentReplies(xmlDocPtr main, xmlDocPtr comments, xmlDocPtr extended);

}  // namespace docx2html

#endif
