<?xml version="1.0" encoding="UTF-8"?>
<!--
  docx2html_ie.xslt: the main part of a DOCX package (word/document.xml) to
  one HTML5 page, rendered in standards mode: no script, the look in CSS
  (the head's style sheet from wvhtml.xml and style attributes from the
  document's values, tables too: no presentational attribute), Word's run
  formatting as b, i, u, s, sup and sub. The kavo host writes the page's
  <!DOCTYPE html> (xsl:output has none to give); the sheet writes
  <meta charset="utf-8"> first in the head.

  Input    word/document.xml, WordprocessingML.
  Settings wvhtml.xml, loaded with document('wvhtml.xml') and so resolved
           next to this file; see that file for what it holds. Without it the
           page still comes out, with plain <p> paragraphs and an empty head.
  Params   title            text for <title>; when empty the title in the
                            core properties is used, then the one in wvhtml.xml.
           relationships    URI of the main part's relationships
                            (word/_rels/document.xml.rels). Through it come
                            hyperlink targets, images, numbering.xml,
                            footnotes.xml and endnotes.xml, each resolved
                            against the main part's own URI as Word does.
                            Empty: none of them.
           core-properties  URI of docProps/core.xml: the page's title and
                            language. Empty: none.
           images           prefix for the src of embedded images, such as
                            "report_files/"; the image keeps the base name of
                            its part (word/media/image1.png gives
                            report_files/image1.png). The caller writes the
                            files there.
           track-changes    "show": tracked changes as <ins> and <del>;
                            else the document as the host left it.

  What a document shows and how it comes out:
    paragraphs      the element their style id maps to in wvhtml.xml, with
                    alignment, spacing, line spacing, indentation, shading,
                    borders and page breaks as CSS where they differ from the
                    document's paragraph defaults (in the head), and their
                    Word style's name as a class; the CSS of a look the host
                    found paragraphs share, once, as a rule in the head for a
                    class they carry (p.p3), else on the paragraph itself
    runs            <b>, <i>, <u>, <s>, <sup>, <sub>, the element a character
                    style maps to (such as <code>), and a <span style> for
                    colour, highlight, shading, size and capitals. Word's run
                    formatting says how text looks, not what it means, so the
                    presentational tags fit it better than <strong> and <em>.
    breaks, tabs    <br>, <br class="column-break">, page breaks as
                    page-break-before on the paragraph (or a
                    <br class="page-break"> inside one), tabs as configured,
                    soft and non-breaking hyphens
    lists           paragraphs numbered through numbering.xml become nested
                    <ol>/<ul> by their level (ilvl), each item beginning with
                    its number as Word shows it (the host's marker run) in a
                    <span class="marker">
    tables          <table> with <thead> for the header rows that lead it
                    (<th> cells) and <tbody>; the grid as <colgroup> of
                    <col style="width">; the table's width, fixed layout,
                    cell spacing, alignment and indentation, row heights,
                    and each cell's margins (padding), shading
                    (background-color), vertical alignment and borders as
                    CSS; gridSpan as colspan, vMerge as rowspan, nested
                    tables in their cells
    links           external through the relationships, internal to
                    bookmarks (an empty <span id> where each stands);
                    HYPERLINK fields the same
    notes           footnote and endnote references as superscript links to
                    numbered notes at the end of the page, which link back;
                    each link carries its anchor as its id
    comments        [1] marks linking to the comments at the end of the page
                    (div.comments), each with its author and a link back
    header, footer  each section's header (the one its first page shows) as
                    div.header at its start and its footer at its end, each
                    where it changes, with the class section-K of the
                    section; the last section's footer ends the page
    the page        the body as wide as the first section's text (max-width:
                    w:pgSz/@w:w less w:pgMar/@w:left and @w:right), on the
                    page colour (w:background/@w:color); each section's
                    text columns (w:cols) as column-count, column-gap and
                    column-rule on a div.section around its blocks
    math            MathML Core (math, display="block" for m:oMathPara):
                    mfrac, scripts, roots, n-ary operators with their limits,
                    fences, functions, accents, bars, boxes, group characters,
                    limits, equation arrays and matrices as mtable; the linear
                    text ((a)/(b), x^(2), √(x)) as its alttext
    direction       dir="rtl" on right-to-left paragraphs and runs
    images          <img> with the alt text of the drawing (or VML shape), at
                    its size, floated to the side its wrapping gives; a
                    chart's or diagram's alt text where it has no picture
    fields          shown by their results; instructions are not text

  Extensions: exsl:node-set where the processor has it (libxslt with
  libexslt registered, as the kavo host does) for the note number table;
  without it notes are numbered by counting, which is slower on long
  documents but gives the same page.

  What Word means is the host's to work out: the kavo host rewrites every
  part this sheet reads before the transform, so that styles, fields and
  symbols are explicit WordprocessingML, and annotates each part that holds
  text with what XSLT 1.0 could only find by walking or searching siblings
  again for every node: where lists start and end, how Word counts their
  items, which paragraph a row of bookmarks belongs to, how many rows a
  vertical merge spans, where the note references and the first section
  are, and which blocks each section holds. The annotations are attributes
  in the namespace urn:kavo:docx2html, and a kavo:section element around
  each section's blocks in the main part's body
  (docx2html/word/NumberingPass.h says which), and no template here recurses deeper
  than the document's elements nest. How that explicit WordprocessingML
  becomes HTML is this sheet's alone, with wvhtml.xml: it needs the host's
  passes and is not meant to run without them.

  Anything not handled is walked through, so its text still reaches the
  page: content controls, smart tags, inserted text.
  Left out on purpose: property elements, field instructions, deleted text.
  Text is always written escaped; nothing here disables output escaping.
  A value of the document reaches the page's CSS and attributes only through
  the writers of "Values from the document in CSS and attributes" below,
  each of which writes a value of its grammar or nothing.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"
    xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    xmlns:rel="http://schemas.openxmlformats.org/package/2006/relationships"
    xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"
    xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"
    xmlns:v="urn:schemas-microsoft-com:vml"
    xmlns:o="urn:schemas-microsoft-com:office:office"
    xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"
    xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties"
    xmlns:dc="http://purl.org/dc/elements/1.1/"
    xmlns:exsl="http://exslt.org/common"
    xmlns:kavo="urn:kavo:docx2html"
    xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"
    extension-element-prefixes="exsl"
    exclude-result-prefixes="w r rel wp a v o mc cp dc kavo m">

  <!-- indent="no": the HTML serialiser would otherwise put line breaks
       between inline tags inside headings, which shows as extra spaces.
       Line breaks between blocks are written by hand below. -->
  <!-- No version and no doctype: libxslt then makes the page without a
       DTD node, and the host writes HTML5's <!DOCTYPE html> before it
       (docx2html/html/Convert.cpp), which the html method has no form for. -->
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <!-- Indentation between elements is not text. Only w:t carries text in a
       document, and there a run of spaces matters even without
       xml:space="preserve". -->
  <xsl:strip-space elements="*"/>
  <xsl:preserve-space elements="w:t m:t"/>

  <xsl:param name="title" select="''"/>
  <xsl:param name="relationships" select="''"/>
  <xsl:param name="core-properties" select="''"/>
  <xsl:param name="images" select="''"/>
  <!-- "show": tracked changes drawn as insertions and deletions (below). -->
  <xsl:param name="track-changes" select="''"/>
  <xsl:variable name="show-changes" select="$track-changes = 'show'"/>

  <xsl:variable name="config" select="document('wvhtml.xml')/wvhtml"/>
  <xsl:variable name="styles" select="$config/styles"/>
  <!-- The style maps and highlights of wvhtml.xml by id and name; the first
       entry of an id wins. Looked up with the config as context. -->
  <xsl:key name="paragraph-style" match="/wvhtml/styles/style" use="@id"/>
  <xsl:key name="run-style" match="/wvhtml/run-styles/style" use="@id"/>
  <xsl:key name="highlight" match="/wvhtml/highlights/highlight" use="@name"/>
  <xsl:variable name="page" select="$config/page"/>
  <xsl:variable name="tab" select="$config/tab"/>

  <xsl:variable name="main" select="/"/>
  <!-- The page's base look, which the host writes on the main part's
       document element (docx2html/word/RunLook.h): the face, its family,
       the size and the colour of the document's default text. Paragraphs
       and runs carry those only where theirs differ. -->
  <xsl:variable name="page-look" select="/w:document"/>

  <!-- libxslt builds every key of this sheet for each document the first
       time key() is used there, searching the whole document for each
       pattern; a pattern from the root costs nothing where it cannot match.

       numbering.xml: numbering instances and their abstract definitions;
       footnotes.xml and endnotes.xml: the notes. -->
  <xsl:key name="num" match="/w:numbering/w:num" use="@w:numId"/>
  <xsl:key name="abstract-num" match="/w:numbering/w:abstractNum" use="@w:abstractNumId"/>
  <xsl:key name="note" match="/w:footnotes/w:footnote | /w:endnotes/w:endnote | /w:comments/w:comment" use="@w:id"/>

  <!-- The relationships of the main part by id: hyperlink targets, images. -->
  <xsl:key name="relationship" match="/rel:Relationships/rel:Relationship" use="@Id"/>

  <!-- The host's annotations (see above) are reached through id(): the host
       registers each one as an ID of the document, so a lookup is one hash
       search where a key would first search the whole document. A group is
       reached one member at a time ("i12.3": the item at place 3 of the list
       whose first item is 12), never as one id() of all its members: libxml2
       adds the nodes of an id() one at a time, each checked against all
       before it. The host's list of note references, id('notes'), and the
       first section's properties, id('section'), spare the sheet walks of
       the whole document; each kavo:section names its own properties. -->
  <xsl:variable name="host-notes" select="id('notes')"/>
  <xsl:variable name="footnote-references" select="$host-notes/kavo:fn"/>
  <xsl:variable name="endnote-references" select="$host-notes/kavo:en"/>

  <!-- Each note's number, by kind and id ("fn21"): the place of its first
       reference in the main part. Counting the references before each one
       walks the whole document once per note, so where EXSLT is there (the
       kavo host registers it) the numbers are looked up in this table. -->
  <xsl:key name="note-number" match="/note" use="@key"/>
  <xsl:variable name="note-numbers-tree">
    <xsl:for-each select="$footnote-references">
      <note key="fn{@w:id}" number="{position()}"/>
    </xsl:for-each>
    <xsl:for-each select="$endnote-references">
      <note key="en{@w:id}" number="{position()}"/>
    </xsl:for-each>
    <xsl:for-each select="$comment-references">
      <note key="cm{@w:id}" number="{position()}"/>
    </xsl:for-each>
  </xsl:variable>
  <xsl:variable name="nl" select="'&#10;'"/>
  <!-- What a paragraph's w:jc becomes in CSS's text-align, as " jc:value;"
       pairs; a value not listed (left, start) leaves the browser's own. -->
  <xsl:variable name="alignments" select="' left:left; start:left; center:center; right:right; end:right; both:justify; distribute:justify; lowKashida:justify; mediumKashida:justify; highKashida:justify; thaiDistribute:justify; '"/>

  <!-- The document's paragraph defaults, as the host writes them once in
       the main part (docx2html/word/ParagraphLook.h), and their values:
       the page's head gives them to every paragraph. -->
  <xsl:variable name="base" select="(/w:document/kavo:paragraph-defaults)[last()]/w:pPr"/>
  <xsl:variable name="base-found" select="substring-before(substring-after($alignments, concat(' ', $base/w:jc/@w:val, ':')), ';')"/>
  <xsl:variable name="base-align" select="concat($base-found, substring('left', 1, 4 * ($base-found = '')))"/>
  <xsl:variable name="base-before" select="sum($base/w:spacing/@w:before)"/>
  <xsl:variable name="base-after" select="sum($base/w:spacing/@w:after)"/>
  <xsl:variable name="base-line" select="sum($base/w:spacing/@w:line) + 240 * not($base/w:spacing/@w:line)"/>
  <xsl:variable name="base-rule" select="concat($base/w:spacing/@w:lineRule, substring('auto', 1, 4 * not($base/w:spacing/@w:lineRule)))"/>
  <xsl:variable name="base-left" select="sum($base/w:ind/@w:left)"/>
  <xsl:variable name="base-right" select="sum($base/w:ind/@w:right)"/>
  <xsl:variable name="base-first" select="sum($base/w:ind/@w:firstLine) - sum($base/w:ind/@w:hanging)"/>

  <!-- The looks paragraphs share, which the host lists in the main part
       (kavo:looks, docx2html/word/Looks.h), as this sheet draws them, each
       worked out once: the element its paragraphs become (li for list
       items), their classes, and its CSS, which the page's head gives them
       as a rule for the look's class (look-rules below); the class is
       theirs only where the look has CSS. Read through exsl:node-set, which
       the kavo host registers; without it or without the list every
       paragraph is worked out on its own. -->
  <xsl:variable name="shared-looks" select="function-available('exsl:node-set') and boolean(/w:document/kavo:looks/kavo:look)"/>
  <xsl:key name="shared-look" match="/look" use="@name"/>
  <xsl:variable name="looks-tree">
    <xsl:for-each select="/w:document/kavo:looks/kavo:look">
      <xsl:variable name="item" select="boolean(@kavo:item)"/>
      <xsl:variable name="entry">
        <xsl:if test="not($item)">
          <xsl:call-template name="style-map"/>
        </xsl:if>
      </xsl:variable>
      <xsl:variable name="map" select="string($entry)"/>
      <xsl:variable name="mapped" select="substring-before($map, ' ')"/>
      <xsl:variable name="element" select="concat(substring('li', 1, 2 * $item), $mapped, substring($default-element, 1 div ($mapped = '' and not($item))))"/>
      <xsl:variable name="classes">
        <xsl:call-template name="paragraph-classes">
          <xsl:with-param name="map" select="$map"/>
        </xsl:call-template>
      </xsl:variable>
      <xsl:variable name="css">
        <xsl:call-template name="paragraph-css">
          <xsl:with-param name="indent" select="not($item)"/>
        </xsl:call-template>
      </xsl:variable>
      <xsl:variable name="rule" select="normalize-space($css)"/>
      <xsl:variable name="class" select="normalize-space(concat($classes, ' ', substring(@kavo:class, 1, string-length(@kavo:class) * ($rule != ''))))"/>
      <look name="{@kavo:class}" element="{$element}" css="{$rule}">
        <xsl:if test="$class != ''">
          <xsl:attribute name="class"><xsl:value-of select="$class"/></xsl:attribute>
        </xsl:if>
      </look>
    </xsl:for-each>
  </xsl:variable>

  <!-- The package parts beside the main part. document('') is this file,
       where none of these paths match, so an empty parameter gives empty
       node-sets without a load. -->
  <xsl:variable name="relationships-part" select="document($relationships)/rel:Relationships"/>
  <xsl:variable name="rels" select="$relationships-part/rel:Relationship"/>
  <xsl:variable name="core" select="document($core-properties)/cp:coreProperties"/>
  <xsl:variable name="numbering" select="document($rels[substring-after(@Type, '/relationships/') = 'numbering'][not(@TargetMode = 'External')][1]/@Target, $main)/w:numbering"/>
  <xsl:variable name="footnotes" select="document($rels[substring-after(@Type, '/relationships/') = 'footnotes'][not(@TargetMode = 'External')][1]/@Target, $main)/w:footnotes"/>
  <xsl:variable name="endnotes" select="document($rels[substring-after(@Type, '/relationships/') = 'endnotes'][not(@TargetMode = 'External')][1]/@Target, $main)/w:endnotes"/>
  <xsl:variable name="comments" select="document($rels[substring-after(@Type, '/relationships/') = 'comments'][not(@TargetMode = 'External')][1]/@Target, $main)/w:comments"/>
  <!-- Comments are numbered in the order of their references. -->
  <xsl:variable name="comment-references" select="$host-notes/kavo:cm"/>

  <!-- The first section's properties: those of the first paragraph that
       ends a section, or the body's own when there is one section: the
       page's width. -->
  <xsl:variable name="first-section" select="id('section')"/>

  <!-- The configured default, else p. A string, not a tree fragment: every
       paragraph without a style of its own reads it. -->
  <xsl:variable name="configured-element" select="string($styles/@default)"/>
  <xsl:variable name="default-element" select="concat($configured-element, substring('p', 1 div ($configured-element = '')))"/>

  <xsl:variable name="page-title">
    <xsl:choose>
      <xsl:when test="string($title) != ''">
        <xsl:value-of select="$title"/>
      </xsl:when>
      <xsl:when test="normalize-space($core/dc:title) != ''">
        <xsl:value-of select="$core/dc:title"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="$page/head/title"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <!-- The page. -->
  <xsl:template match="/">
    <html>
      <xsl:if test="$page-lang-text != ''">
        <xsl:attribute name="lang"><xsl:value-of select="$page-lang-text"/></xsl:attribute>
      </xsl:if>
      <xsl:value-of select="$nl"/>
      <head>
        <xsl:value-of select="$nl"/>
        <meta charset="utf-8"/>
        <xsl:for-each select="$page/head/*">
          <xsl:value-of select="$nl"/>
          <xsl:choose>
            <xsl:when test="self::title">
              <title><xsl:value-of select="$page-title"/></title>
            </xsl:when>
            <!-- The page's encoding is the sheet's, declared once above. -->
            <xsl:when test="self::meta[@charset or @http-equiv]"/>
            <xsl:otherwise>
              <xsl:copy-of select="."/>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:for-each>
        <xsl:if test="not($page/head/title)">
          <xsl:value-of select="$nl"/>
          <title><xsl:value-of select="$page-title"/></title>
        </xsl:if>
        <xsl:call-template name="paragraph-defaults"/>
        <xsl:if test="$shared-looks">
          <xsl:call-template name="look-rules"/>
        </xsl:if>
        <xsl:value-of select="$nl"/>
      </head>
      <xsl:value-of select="$nl"/>
      <body>
        <xsl:call-template name="body-style"/>
        <xsl:value-of select="$nl"/>
        <xsl:apply-templates/>
        <xsl:call-template name="notes">
          <xsl:with-param name="references" select="$footnote-references"/>
          <xsl:with-param name="part" select="$footnotes"/>
          <xsl:with-param name="kind" select="'fn'"/>
        </xsl:call-template>
        <xsl:call-template name="notes">
          <xsl:with-param name="references" select="$endnote-references"/>
          <xsl:with-param name="part" select="$endnotes"/>
          <xsl:with-param name="kind" select="'en'"/>
        </xsl:call-template>
        <xsl:call-template name="comments"/>
        <!-- The last section's footer ends the page, after the notes. -->
        <xsl:for-each select="/w:document/w:body/kavo:section[last()][@kavo:footer]">
          <xsl:call-template name="running">
            <xsl:with-param name="id" select="string(@kavo:footer)"/>
            <xsl:with-param name="class" select="concat('footer section-', @kavo:number)"/>
          </xsl:call-template>
        </xsl:for-each>
      </body>
      <xsl:value-of select="$nl"/>
    </html>
  </xsl:template>

  <!-- The body as wide as the first section's text: its page width less its
       left and right margins (w:pgSz, w:pgMar, twentieths of a point), as
       max-width in points, where the page is 1 to 31680 twips wide (Word's
       largest page is 22 inches) and the text keeps some width; and the
       document's page colour (w:background/@w:color; a theme colour is the
       host's to make explicit there) as its background. The first section
       is the one the page's header and footer come from: the page shows
       what the document's first page shows. The document's default face,
       size and colour (text-css) are the body's. -->
  <xsl:template name="body-style">
    <xsl:variable name="text-width">
      <xsl:call-template name="text-width">
        <xsl:with-param name="section" select="$first-section"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="css">
      <xsl:if test="$text-width != ''">
        <xsl:call-template name="css-length">
          <xsl:with-param name="property" select="'max-width'"/>
          <xsl:with-param name="value" select="$text-width"/>
        </xsl:call-template>
      </xsl:if>
      <xsl:if test="/w:document/w:background/@w:color">
        <xsl:call-template name="css-colour">
          <xsl:with-param name="property" select="'background-color'"/>
          <xsl:with-param name="value" select="string(/w:document/w:background/@w:color)"/>
        </xsl:call-template>
      </xsl:if>
      <xsl:for-each select="$page-look">
        <xsl:call-template name="text-css"/>
      </xsl:for-each>
    </xsl:variable>
    <xsl:if test="$css != ''">
      <xsl:attribute name="style"><xsl:value-of select="normalize-space($css)"/></xsl:attribute>
    </xsl:if>
  </xsl:template>

  <!-- The width of a section's text (section: its w:sectPr) in points: its
       page width less its left and right margins, where the page is 1 to
       31680 twips wide and the text keeps some width; "" otherwise. -->
  <xsl:template name="text-width">
    <xsl:param name="section"/>
    <xsl:variable name="page-width" select="number($section/w:pgSz/@w:w)"/>
    <xsl:variable name="left" select="number(concat('0', $section/w:pgMar/@w:left))"/>
    <xsl:variable name="right" select="number(concat('0', $section/w:pgMar/@w:right))"/>
    <xsl:variable name="text-width" select="$page-width - $left - $right"/>
    <xsl:if test="$page-width &gt;= 1 and $page-width &lt;= 31680 and $text-width &gt;= 20">
      <xsl:value-of select="round($text-width div 2) div 10"/>
    </xsl:if>
  </xsl:template>

  <!-- A section of the body: the host puts a kavo:section around the blocks
       of each, naming its properties (w:sectPr). A section with text columns
       is a div.section with their CSS around its blocks, one without is its
       blocks alone. A section break of any type (a continuous one puts a part
       of a page in columns between parts in one) is where one div ends and
       the next begins. -->
  <xsl:template match="kavo:section">
    <!-- Its header where it changes (the host names it), at its start; its
         footer, where it changes, at its end (the last section's ends the
         page instead). -->
    <xsl:if test="@kavo:header">
      <xsl:call-template name="running">
        <xsl:with-param name="id" select="string(@kavo:header)"/>
        <xsl:with-param name="class" select="concat('header section-', @kavo:number)"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:call-template name="section-content"/>
    <xsl:if test="@kavo:footer and following-sibling::kavo:section">
      <xsl:call-template name="running">
        <xsl:with-param name="id" select="string(@kavo:footer)"/>
        <xsl:with-param name="class" select="concat('footer section-', @kavo:number)"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- A section whose text is as wide as the page's (the first section's)
       and in one column is its blocks alone; another is a div.section around
       them with its columns and its own width: narrower, its max-width; wider
       (a landscape page among portrait ones), its width, past the page's. -->
  <xsl:template name="section-content">
    <xsl:variable name="properties" select="id(@kavo:properties)"/>
    <xsl:variable name="cols" select="$properties/w:cols[1]"/>
    <xsl:variable name="columns">
      <!-- Most sections name no number of columns (Word writes w:cols with
           only w:space for one): nothing to work out. -->
      <xsl:if test="$cols/@w:num or $cols[@w:equalWidth = '0']/w:col">
        <xsl:call-template name="section-columns">
          <xsl:with-param name="cols" select="$cols"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:variable>
    <xsl:variable name="width">
      <xsl:if test="$properties/w:pgSz and count($properties | $first-section) = 2">
        <xsl:variable name="own">
          <xsl:call-template name="text-width">
            <xsl:with-param name="section" select="$properties"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:variable name="page">
          <xsl:call-template name="text-width">
            <xsl:with-param name="section" select="$first-section"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:if test="$own != '' and $page != '' and $own != $page">
          <xsl:call-template name="css-length">
            <xsl:with-param name="property" select="concat(substring('max-', 1, 4 * ($own &lt; $page)), 'width')"/>
            <xsl:with-param name="value" select="$own"/>
          </xsl:call-template>
          <xsl:if test="$own &gt; $page">max-width: none; </xsl:if>
        </xsl:if>
      </xsl:if>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="string($columns) != '' or string($width) != ''">
        <div class="section" style="{normalize-space(concat($columns, ' ', $width))}">
          <xsl:value-of select="$nl"/>
          <xsl:apply-templates/>
        </div>
        <xsl:value-of select="$nl"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:apply-templates/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The CSS of a section's text columns (cols: its w:cols): w:num of them,
       from 2 to 45 (Word's most), w:space between them (twips, 720 when it
       is not given), and with w:sep the line Word draws between them as a
       column rule. Columns of their own widths (w:equalWidth="0", one w:col
       each, as many as the w:col when w:num is not given, the gap the first
       one's w:space when w:cols gives none) come out as equal columns, which
       is what CSS draws. -->
  <xsl:template name="section-columns">
    <xsl:param name="cols"/>
    <xsl:variable name="unequal" select="$cols[@w:equalWidth = '0']"/>
    <xsl:variable name="count" select="number(concat($cols/@w:num, substring(count($unequal/w:col), 1, 9 * not($cols/@w:num))))"/>
    <xsl:if test="$count &gt;= 2 and $count &lt;= 45 and floor($count) = $count">
      <xsl:variable name="given" select="($cols/@w:space | $unequal[not(@w:space)]/w:col[1]/@w:space)[1]"/>
      <xsl:variable name="space" select="number(concat(substring('720', 1, 3 * not($given)), $given))"/>
      <xsl:value-of select="concat('column-count: ', $count, '; ')"/>
      <xsl:if test="$space &gt;= 0 and $space &lt;= 31680">
        <xsl:call-template name="css-length">
          <xsl:with-param name="property" select="'column-gap'"/>
          <xsl:with-param name="value" select="round($space div 2) div 10"/>
        </xsl:call-template>
      </xsl:if>
      <xsl:if test="$cols/@w:sep">column-rule: 1px solid; </xsl:if>
    </xsl:if>
  </xsl:template>

  <!-- Only the body is content; w:background and the like are not. -->
  <xsl:template match="w:document">
    <xsl:apply-templates select="w:body"/>
  </xsl:template>

  <!-- Properties and section settings: nothing to show. w:pPr holds tab
       stops as w:tab too, which must not turn into tabs. -->
  <xsl:template match="w:pPr | w:rPr | w:sectPr | w:tblPr | w:tblGrid | w:trPr | w:tcPr | w:sdtPr | w:sdtEndPr"/>

  <!-- Field instructions are not text; the field's result runs are. -->
  <xsl:template match="w:instrText | w:delInstrText"/>

  <!-- Tracked changes. The host has made the document what the user asked
       for (docx2html/word/Revisions.h): with the changes made, inserted
       text is text and deleted text is not in the document any more; as it
       was before them, the host has removed the insertions and unwrapped the
       deletions. Shown (the parameter track-changes "show"), insertions are
       <ins> and deletions <del>, moves with the class "move", each with its
       author and day as its title and a class of its author's name
       ("author-" and the name as a style's class has it). -->
  <xsl:template match="w:ins | w:moveTo">
    <xsl:choose>
      <xsl:when test="$show-changes">
        <ins>
          <xsl:call-template name="change-attributes">
            <xsl:with-param name="what" select="'Inserted'"/>
          </xsl:call-template>
          <xsl:apply-templates/>
        </ins>
      </xsl:when>
      <xsl:otherwise>
        <xsl:apply-templates/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
  <xsl:template match="w:del | w:moveFrom">
    <xsl:if test="$show-changes">
      <del>
        <xsl:call-template name="change-attributes">
          <xsl:with-param name="what" select="'Deleted'"/>
        </xsl:call-template>
        <xsl:apply-templates/>
      </del>
    </xsl:if>
  </xsl:template>
  <xsl:template match="w:delText">
    <xsl:if test="$show-changes">
      <xsl:value-of select="."/>
    </xsl:if>
  </xsl:template>

  <!-- Form fields as disabled controls showing what was saved: a check box
       (kavo:checkbox, checked with kavo:checked) and a drop-down's chosen
       entry (kavo:dropdown), which the host makes of legacy form fields and
       check box content controls; a text field's and a date picker's text
       are their own, the day a date picker holds (the host's kavo:date) a
       time element's around it. -->
  <xsl:template match="w:sdt[@kavo:date]">
    <time datetime="{@kavo:date}"><xsl:apply-templates/></time>
  </xsl:template>
  <xsl:template match="kavo:checkbox">
    <input type="checkbox" disabled="disabled" aria-label="check box">
      <xsl:if test="@kavo:checked = '1'">
        <xsl:attribute name="checked">checked</xsl:attribute>
      </xsl:if>
    </input>
  </xsl:template>
  <xsl:template match="kavo:dropdown">
    <select disabled="disabled" aria-label="drop-down list">
      <option selected="selected"><xsl:value-of select="."/></option>
    </select>
  </xsl:template>

  <!-- The class and title of a change, the context; what: "Inserted" or
       "Deleted" ("Moved" for a move). -->
  <xsl:template name="change-attributes">
    <xsl:param name="what"/>
    <xsl:variable name="move" select="self::w:moveTo or self::w:moveFrom"/>
    <xsl:variable name="author">
      <xsl:call-template name="style-class">
        <xsl:with-param name="name" select="string(@w:author)"/>
        <xsl:with-param name="prefix" select="'author-'"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:attribute name="class">
      <xsl:value-of select="normalize-space(concat('change ', substring('move ', 1, 5 * $move), $author))"/>
    </xsl:attribute>
    <xsl:attribute name="title">
      <xsl:value-of select="concat(substring('Moved', 1, 5 * $move), substring($what, 1, string-length($what) * not($move)))"/>
      <xsl:if test="normalize-space(@w:author) != ''">
        <xsl:value-of select="concat(' by ', normalize-space(@w:author))"/>
      </xsl:if>
      <!-- The day of an ISO 8601 date, "2024-05-01" of "2024-05-01T10:00:00Z". -->
      <xsl:variable name="day" select="substring(@w:date, 1, 10)"/>
      <xsl:if test="string-length($day) = 10 and translate($day, '0123456789', '') = '--'">
        <xsl:value-of select="concat(', ', $day)"/>
      </xsl:if>
    </xsl:attribute>
  </xsl:template>

  <!-- ================================================================ -->
  <!-- Paragraphs                                                        -->
  <!-- ================================================================ -->

  <!-- A numbered paragraph is an item of a list. The first item of a list
       at the top of its row writes the list, with its items and the lists
       nested in them; the other items are written then.
       mark: what goes before the text (a note's number). -->
  <xsl:template match="w:p">
    <xsl:param name="mark" select="''"/>
    <xsl:choose>
      <xsl:when test="w:pPr/w:numPr/w:numId/@w:val != '0'">
        <xsl:if test="@kavo:items and not(@kavo:in)">
          <xsl:call-template name="list"/>
        </xsl:if>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="paragraph">
          <xsl:with-param name="mark" select="$mark"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A picture and its caption, which the host put together
       (docx2html/word/Captions.h): a figure, the caption its figcaption. -->
  <xsl:template match="kavo:figure">
    <figure>
      <xsl:value-of select="$nl"/>
      <xsl:apply-templates/>
    </figure>
    <xsl:value-of select="$nl"/>
  </xsl:template>
  <xsl:template match="w:p[@kavo:caption = '1']">
    <figcaption>
      <xsl:call-template name="paragraph"/>
    </figcaption>
    <xsl:value-of select="$nl"/>
  </xsl:template>

  <!-- A paragraph: the element its style id maps to in wvhtml.xml. One
       that shares a look (the host's kavo:class, docx2html/word/Looks.h)
       takes its element and classes from the table of looks, whose CSS the
       head holds; another is worked out here, its CSS on it. -->
  <xsl:template name="paragraph">
    <xsl:param name="mark" select="''"/>
    <xsl:choose>
      <xsl:when test="@kavo:class and $shared-looks">
        <xsl:variable name="paragraph" select="."/>
        <xsl:variable name="name" select="string(@kavo:class)"/>
        <xsl:for-each select="exsl:node-set($looks-tree)">
          <xsl:variable name="look" select="key('shared-look', $name)"/>
          <xsl:choose>
            <xsl:when test="not($look)">
              <xsl:for-each select="$paragraph">
                <xsl:call-template name="own-paragraph"><xsl:with-param name="mark" select="$mark"/></xsl:call-template>
              </xsl:for-each>
            </xsl:when>
            <!-- xsl:element parses its name's template at every use: the
                 elements paragraphs usually are are written as themselves. -->
            <xsl:when test="$look/@element = 'p'">
              <p><xsl:copy-of select="$look/@class"/><xsl:for-each select="$paragraph"><xsl:call-template name="paragraph-content"><xsl:with-param name="mark" select="$mark"/></xsl:call-template></xsl:for-each></p>
            </xsl:when>
            <xsl:when test="$look/@element = 'h1'">
              <h1><xsl:copy-of select="$look/@class"/><xsl:for-each select="$paragraph"><xsl:call-template name="paragraph-content"><xsl:with-param name="mark" select="$mark"/></xsl:call-template></xsl:for-each></h1>
            </xsl:when>
            <xsl:when test="$look/@element = 'h2'">
              <h2><xsl:copy-of select="$look/@class"/><xsl:for-each select="$paragraph"><xsl:call-template name="paragraph-content"><xsl:with-param name="mark" select="$mark"/></xsl:call-template></xsl:for-each></h2>
            </xsl:when>
            <xsl:otherwise>
              <xsl:element name="{$look/@element}">
                <xsl:copy-of select="$look/@class"/>
                <xsl:for-each select="$paragraph"><xsl:call-template name="paragraph-content"><xsl:with-param name="mark" select="$mark"/></xsl:call-template></xsl:for-each>
              </xsl:element>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:for-each>
        <xsl:value-of select="$nl"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="own-paragraph"><xsl:with-param name="mark" select="$mark"/></xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- "element class" of the entry wvhtml.xml has for the context
       paragraph's style id (its w:pStyle), or nothing. -->
  <xsl:template name="style-map">
    <xsl:variable name="style-id" select="string(w:pPr/w:pStyle/@w:val)"/>
    <xsl:for-each select="$config">
      <xsl:for-each select="key('paragraph-style', $style-id)[1]">
        <xsl:value-of select="concat(@element, ' ', @class)"/>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

  <!-- A paragraph worked out on its own, its CSS on it. -->
  <xsl:template name="own-paragraph">
    <xsl:param name="mark" select="''"/>
    <xsl:variable name="entry">
      <xsl:call-template name="style-map"/>
    </xsl:variable>
    <xsl:variable name="map" select="string($entry)"/>
    <!-- The mapped element, else the default (1 div false() is infinity,
         past the end of any string). -->
    <xsl:variable name="mapped" select="substring-before($map, ' ')"/>
    <xsl:variable name="element" select="concat($mapped, substring($default-element, 1 div ($mapped = '')))"/>
    <xsl:choose>
      <xsl:when test="$element = 'p'">
        <p><xsl:call-template name="paragraph-body"><xsl:with-param name="map" select="$map"/><xsl:with-param name="mark" select="$mark"/></xsl:call-template></p>
      </xsl:when>
      <xsl:otherwise>
        <xsl:element name="{$element}">
          <xsl:call-template name="paragraph-body"><xsl:with-param name="map" select="$map"/><xsl:with-param name="mark" select="$mark"/></xsl:call-template>
        </xsl:element>
      </xsl:otherwise>
    </xsl:choose>
    <xsl:value-of select="$nl"/>
  </xsl:template>

  <!-- What a paragraph's element holds: its class and style, its bookmarks
       and its content. map: its entry in wvhtml.xml, "element class". -->
  <xsl:template name="paragraph-body">
    <xsl:param name="map"/>
    <xsl:param name="mark"/>
    <xsl:variable name="classes">
      <xsl:call-template name="paragraph-classes">
        <xsl:with-param name="map" select="$map"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:if test="$classes != ''">
      <xsl:attribute name="class">
        <xsl:value-of select="$classes"/>
      </xsl:attribute>
    </xsl:if>
    <xsl:call-template name="paragraph-style"/>
    <xsl:call-template name="paragraph-content">
      <xsl:with-param name="mark" select="$mark"/>
    </xsl:call-template>
  </xsl:template>

  <!-- The classes of the context paragraph: its map's (map: its entry in
       wvhtml.xml, "element class"; none for a list item) and its Word
       style's, space-separated. -->
  <xsl:template name="paragraph-classes">
    <xsl:param name="map" select="''"/>
    <xsl:variable name="style-class">
      <xsl:if test="@kavo:style">
        <xsl:call-template name="style-class">
          <xsl:with-param name="name" select="string(@kavo:style)"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:variable>
    <xsl:value-of select="normalize-space(concat(substring-after($map, ' '), ' ', $style-class))"/>
  </xsl:template>

  <!-- A paragraph's direction, its bookmarks and its content, after its
       class and style. -->
  <xsl:template name="paragraph-content">
    <xsl:param name="mark"/>
    <xsl:if test="w:pPr/w:bidi">
      <xsl:attribute name="dir">rtl</xsl:attribute>
    </xsl:if>
    <xsl:if test="@kavo:bookmarks">
      <xsl:call-template name="leading-anchors"/>
    </xsl:if>
    <!-- Word shows an empty paragraph as an empty line; an empty HTML
         block has no height at all. Text in one of its runs is never
         empty, and most paragraphs have it: their content goes straight
         to the page. -->
    <xsl:choose>
      <xsl:when test="w:r/w:t[normalize-space()]">
        <xsl:copy-of select="$mark"/>
        <xsl:apply-templates/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="content">
          <xsl:copy-of select="$mark"/>
          <xsl:apply-templates/>
        </xsl:variable>
        <xsl:copy-of select="$content"/>
        <xsl:if test="normalize-space($content) = '' and not(.//w:br | .//w:cr | .//w:drawing | .//v:imagedata | .//kavo:checkbox | .//kavo:dropdown)">
          <xsl:text>&#160;</xsl:text>
        </xsl:if>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The style attribute of paragraph-css below, when it has one.
       indent: with the paragraph's indentation (not for a list item). -->
  <xsl:template name="paragraph-style">
    <xsl:param name="indent" select="true()"/>
    <!-- Most paragraphs look as the defaults: the host wrote none of these. -->
    <xsl:if test="w:pPr[w:jc or w:spacing or w:ind or w:shd or w:pBdr or w:pageBreakBefore] or w:r/w:br
                  or @kavo:look">
      <xsl:variable name="css">
        <xsl:call-template name="paragraph-css">
          <xsl:with-param name="indent" select="$indent"/>
        </xsl:call-template>
      </xsl:variable>
      <xsl:if test="$css != ''">
        <xsl:attribute name="style">
          <xsl:value-of select="normalize-space($css)"/>
        </xsl:attribute>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <!-- The look of a paragraph as CSS 2 declarations, from the properties the
       host made explicit on it (docx2html/word/ParagraphLook.h): alignment,
       space before and after, line spacing and indentation where they differ
       from the document's paragraph defaults, which the page's head gives
       every paragraph (paragraph-defaults below; the host leaves out a w:jc,
       w:spacing or w:ind that is the defaults'); then its shading, its
       borders (the edges the host leaves it after joining a box of
       paragraphs) and a page break before. A page break in one of the
       paragraph's runs before any of its text is the paragraph's own. -->
  <xsl:template name="paragraph-css">
    <xsl:param name="indent" select="true()"/>
    <xsl:variable name="pr" select="w:pPr"/>
    <xsl:if test="$pr/w:jc">
      <xsl:variable name="found" select="substring-before(substring-after($alignments, concat(' ', $pr/w:jc/@w:val, ':')), ';')"/>
      <xsl:variable name="align" select="concat($found, substring('left', 1, 4 * ($found = '')))"/>
      <xsl:if test="$align != $base-align">
        <xsl:value-of select="concat('text-align: ', $align, '; ')"/>
      </xsl:if>
    </xsl:if>
    <xsl:variable name="spacing" select="$pr/w:spacing"/>
    <xsl:if test="$spacing">
    <xsl:if test="sum($spacing/@w:before) != $base-before">
      <xsl:call-template name="twips">
        <xsl:with-param name="property" select="'margin-top'"/>
        <xsl:with-param name="twips" select="sum($spacing/@w:before)"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="sum($spacing/@w:after) != $base-after">
      <xsl:call-template name="twips">
        <xsl:with-param name="property" select="'margin-bottom'"/>
        <xsl:with-param name="twips" select="sum($spacing/@w:after)"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:variable name="line" select="sum($spacing/@w:line) + 240 * not($spacing/@w:line)"/>
    <xsl:variable name="rule" select="concat($spacing/@w:lineRule, substring('auto', 1, 4 * not($spacing/@w:lineRule)))"/>
    <xsl:if test="$line != $base-line or $rule != $base-rule">
      <xsl:call-template name="line-height">
        <xsl:with-param name="line" select="$line"/>
        <xsl:with-param name="rule" select="$rule"/>
      </xsl:call-template>
    </xsl:if>
    </xsl:if>
    <xsl:if test="$indent and $pr/w:ind">
      <xsl:variable name="ind" select="$pr/w:ind"/>
      <xsl:if test="sum($ind/@w:left) != $base-left">
        <xsl:call-template name="twips">
          <xsl:with-param name="property" select="'margin-left'"/>
          <xsl:with-param name="twips" select="sum($ind/@w:left)"/>
        </xsl:call-template>
      </xsl:if>
      <xsl:if test="sum($ind/@w:right) != $base-right">
        <xsl:call-template name="twips">
          <xsl:with-param name="property" select="'margin-right'"/>
          <xsl:with-param name="twips" select="sum($ind/@w:right)"/>
        </xsl:call-template>
      </xsl:if>
      <xsl:if test="sum($ind/@w:firstLine) - sum($ind/@w:hanging) != $base-first">
        <xsl:call-template name="twips">
          <xsl:with-param name="property" select="'text-indent'"/>
          <xsl:with-param name="twips" select="sum($ind/@w:firstLine) - sum($ind/@w:hanging)"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:if>
    <xsl:if test="$pr/w:shd">
      <xsl:call-template name="css-colour">
        <xsl:with-param name="property" select="'background-color'"/>
        <xsl:with-param name="value" select="string($pr/w:shd/@w:fill)"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:for-each select="$pr/w:pBdr/*[self::w:top or self::w:left or self::w:bottom or self::w:right]">
      <xsl:call-template name="css-border">
        <xsl:with-param name="side" select="local-name()"/>
        <xsl:with-param name="border" select="."/>
      </xsl:call-template>
      <!-- w:space: the room between the border and the text, in points -->
      <xsl:if test="number(@w:space) &gt; 0 and number(@w:space) &lt;= 31">
        <xsl:call-template name="css-length">
          <xsl:with-param name="property" select="concat('padding-', local-name())"/>
          <xsl:with-param name="value" select="number(@w:space)"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:for-each>
    <!-- The host marks each page break of a run of the paragraph that comes
         before any of its text (kavo:leads). -->
    <xsl:if test="$pr/w:pageBreakBefore or w:r/w:br[@kavo:leads]">
      <xsl:text>page-break-before: always; </xsl:text>
    </xsl:if>
    <xsl:call-template name="text-css"/>
  </xsl:template>

  <!-- The face, size, colour and weight the host gives the context element
       (the page's document element, a paragraph, which then has kavo:look;
       docx2html/word/RunLook.h)
       as kavo:font with kavo:family, kavo:sz (half points), kavo:color,
       kavo:b ("1" bold, "0" not: for a heading, which a browser makes
       bold), kavo:i, kavo:caps and kavo:smallCaps ("1" italic, capitals,
       small capitals). -->
  <xsl:template name="text-css">
    <xsl:if test="@kavo:font">
      <xsl:call-template name="css-font-family">
        <xsl:with-param name="value" select="string(@kavo:font)"/>
        <xsl:with-param name="family" select="string(@kavo:family)"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="@kavo:sz">
      <xsl:call-template name="css-length">
        <xsl:with-param name="property" select="'font-size'"/>
        <xsl:with-param name="value" select="number(@kavo:sz) div 2"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="@kavo:color">
      <xsl:call-template name="css-colour">
        <xsl:with-param name="property" select="'color'"/>
        <xsl:with-param name="value" select="string(@kavo:color)"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="@kavo:b = '1'">font-weight: bold; </xsl:if>
    <xsl:if test="@kavo:b = '0'">font-weight: normal; </xsl:if>
    <xsl:if test="@kavo:i = '1'">font-style: italic; </xsl:if>
    <xsl:if test="@kavo:caps = '1'">text-transform: uppercase; </xsl:if>
    <xsl:if test="@kavo:smallCaps = '1'">font-variant: small-caps; </xsl:if>
  </xsl:template>

  <!-- A length in twentieths of a point, as points to a tenth. -->
  <xsl:template name="twips">
    <xsl:param name="property"/>
    <xsl:param name="twips"/>
    <xsl:call-template name="css-length">
      <xsl:with-param name="property" select="$property"/>
      <xsl:with-param name="value" select="round(number($twips) div 2) div 10"/>
    </xsl:call-template>
  </xsl:template>

  <!-- Line spacing: rule "auto" in 240ths of a line, as a multiple of the
       font size (240, Word's single line, the font's own: normal); "exact"
       in twips; "atLeast" in twips as well: CSS has no minimum for a line
       box, and a function (max()) is no value the page's CSS takes from a
       document, so text taller than the minimum is drawn at the minimum. -->
  <xsl:template name="line-height">
    <xsl:param name="line"/>
    <xsl:param name="rule"/>
    <xsl:choose>
      <xsl:when test="$rule = 'exact' or $rule = 'atLeast'">
        <xsl:call-template name="twips">
          <xsl:with-param name="property" select="'line-height'"/>
          <xsl:with-param name="twips" select="$line"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:when test="$line = 240">line-height: normal; </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="css-length">
          <xsl:with-param name="property" select="'line-height'"/>
          <xsl:with-param name="value" select="round(number($line) div 2.4) div 100"/>
          <xsl:with-param name="unitless" select="true()"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The document's paragraph defaults (the host's kavo:paragraph-defaults:
       the document defaults with the default paragraph style) as the page's
       CSS for every element a paragraph becomes, so that a paragraph writes
       only what differs from them; in the head, after wvhtml.xml's CSS.
       List items take the spacing, not the indentation (their list's). -->
  <xsl:template name="paragraph-defaults">
    <xsl:if test="$base">
      <xsl:variable name="blocks" select="'p, h1, h2, h3, h4, h5, h6, blockquote, pre, address'"/>
      <xsl:value-of select="$nl"/>
      <style>
        <xsl:value-of select="concat($nl, $blocks, ', li { ')"/>
        <xsl:call-template name="twips">
          <xsl:with-param name="property" select="'margin-top'"/>
          <xsl:with-param name="twips" select="$base-before"/>
        </xsl:call-template>
        <xsl:call-template name="twips">
          <xsl:with-param name="property" select="'margin-bottom'"/>
          <xsl:with-param name="twips" select="$base-after"/>
        </xsl:call-template>
        <xsl:if test="$base-line != 240 or $base-rule != 'auto'">
          <xsl:call-template name="line-height">
            <xsl:with-param name="line" select="$base-line"/>
            <xsl:with-param name="rule" select="$base-rule"/>
          </xsl:call-template>
        </xsl:if>
        <xsl:if test="$base-align != 'left'">
          <xsl:value-of select="concat('text-align: ', $base-align, '; ')"/>
        </xsl:if>
        <xsl:value-of select="concat('}', $nl, $blocks, ' { ')"/>
        <xsl:call-template name="twips">
          <xsl:with-param name="property" select="'margin-left'"/>
          <xsl:with-param name="twips" select="$base-left"/>
        </xsl:call-template>
        <xsl:call-template name="twips">
          <xsl:with-param name="property" select="'margin-right'"/>
          <xsl:with-param name="twips" select="$base-right"/>
        </xsl:call-template>
        <xsl:call-template name="twips">
          <xsl:with-param name="property" select="'text-indent'"/>
          <xsl:with-param name="twips" select="$base-first"/>
        </xsl:call-template>
        <xsl:value-of select="concat('}', $nl)"/>
      </style>
    </xsl:if>
  </xsl:template>

  <!-- The CSS of each look paragraphs share that has any, as a rule for its
       element and class ("p.p3 { ... }"), after the defaults: as specific as
       wvhtml.xml's rules for an element of a class (blockquote.intense),
       and later. What a rule holds comes from the CSS writers below, which
       write no character that could end the style element. -->
  <xsl:template name="look-rules">
    <xsl:variable name="rules" select="exsl:node-set($looks-tree)/look[@css != '']"/>
    <xsl:if test="$rules">
      <xsl:value-of select="$nl"/>
      <style>
        <xsl:for-each select="$rules">
          <xsl:value-of select="concat($nl, @element, '.', @name, ' { ', @css, ' }')"/>
        </xsl:for-each>
        <xsl:value-of select="$nl"/>
      </style>
    </xsl:if>
  </xsl:template>

  <!-- Bookmarks Word puts between paragraphs belong to the paragraph that
       follows them; they are written inside it, at its start. Context: the
       paragraph. -->
  <xsl:template name="leading-anchors">
    <xsl:call-template name="each">
      <xsl:with-param name="prefix" select="'b'"/>
      <xsl:with-param name="owner" select="string(@kavo:id)"/>
      <xsl:with-param name="to" select="number(@kavo:bookmarks)"/>
    </xsl:call-template>
  </xsl:template>

  <!-- Outside a paragraph, a bookmark is written where it stands unless a
       paragraph follows its row of bookmarks: that paragraph writes it. -->
  <xsl:template match="w:bookmarkStart">
    <xsl:choose>
      <xsl:when test="parent::w:p or parent::w:hyperlink">
        <xsl:apply-templates select="." mode="anchor"/>
      </xsl:when>
      <xsl:when test="not(@kavo:before)">
        <xsl:apply-templates select="." mode="anchor"/>
      </xsl:when>
    </xsl:choose>
  </xsl:template>

  <!-- A bookmark is an empty span with the bookmark's id where it stands: a
       span may stand wherever text may, inside a link too, where an <a>
       may not. A name that cannot be an id (one with white space, which
       Word's names never have) marks nothing. -->
  <xsl:template match="w:bookmarkStart" mode="anchor">
    <xsl:if test="string(@w:name) != '' and @w:name != '_GoBack' and translate(@w:name, ' &#9;&#10;&#13;', '') = @w:name">
      <span>
        <xsl:attribute name="id">
          <xsl:call-template name="anchor-name">
            <xsl:with-param name="name" select="string(@w:name)"/>
          </xsl:call-template>
        </xsl:attribute>
      </span>
    </xsl:if>
  </xsl:template>

  <!-- ================================================================ -->
  <!-- Lists                                                             -->
  <!-- ================================================================ -->

  <!-- A numbered paragraph has a w:numId whose w:val is not "0"; its
       numbering is the first w:numId's w:val, its level the first w:ilvl's
       w:val when that is a number and 0 otherwise, as in
           sum((w:pPr/w:numPr/w:ilvl/@w:val)[1][number(.) = number(.)])
       Numbered paragraphs next to each other are a row. In a row, a
       paragraph continues the list of the nearest paragraph before it at its
       own level or above (a lower or equal ilvl) when that one has the same
       level and numbering. Otherwise it starts a list: inside the item of
       the nearest paragraph before it at a level above, or at the top of the
       row when there is none. Deeper lists after an item are inside that
       item. Each item's number is the host's (a w:r with kavo:marker first
       in the paragraph), counted as Word counts and drawn as span.marker;
       wvhtml.xml's CSS takes the browser's numbers away. -->

  <!-- The list that begins at the context paragraph, with its items. -->
  <xsl:template name="list">
    <xsl:variable name="num-id" select="string(w:pPr/w:numPr/w:numId/@w:val)"/>
    <xsl:variable name="level" select="sum((w:pPr/w:numPr/w:ilvl/@w:val)[1][number(.) = number(.)])"/>

    <!-- The level's number format, looked up in numbering.xml through its
         keys (so the context moves there): bullets and levels without a
         number make a ul. The markers are the items' own (the host's marker
         runs), so the list has no type or start of its own. -->
    <xsl:variable name="format">
      <xsl:for-each select="$numbering">
        <xsl:value-of select="key('abstract-num', key('num', $num-id)[1]/w:abstractNumId/@w:val)[1]/w:lvl[number(@w:ilvl) = $level][1]/w:numFmt/@w:val"/>
      </xsl:for-each>
    </xsl:variable>
    <xsl:variable name="element">
      <xsl:choose>
        <xsl:when test="$format = 'bullet' or $format = 'none' or $format = ''">ul</xsl:when>
        <xsl:otherwise>ol</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:element name="{$element}">
      <xsl:value-of select="$nl"/>
      <xsl:call-template name="list-item"/>
      <xsl:call-template name="each">
        <xsl:with-param name="prefix" select="'i'"/>
        <xsl:with-param name="owner" select="string(@kavo:id)"/>
        <xsl:with-param name="from" select="1"/>
        <xsl:with-param name="to" select="number(@kavo:items)"/>
      </xsl:call-template>
    </xsl:element>
    <xsl:value-of select="$nl"/>
  </xsl:template>

  <!-- The members from $from to $to - 1 of the
       group of $owner, the ids $prefix$owner.$from and on: items of a list
       ("i"), lists nested in an item ("l") or bookmarks before a paragraph
       ("b"), each written as such, found by halves so that the calls nest
       only as deep as $to has binary digits. -->
  <xsl:template name="each">
    <xsl:param name="prefix"/>
    <xsl:param name="owner"/>
    <xsl:param name="from" select="0"/>
    <xsl:param name="to"/>
    <xsl:choose>
      <xsl:when test="$to - $from &gt; 1">
        <xsl:variable name="middle" select="floor(($from + $to) div 2)"/>
        <xsl:call-template name="each">
          <xsl:with-param name="prefix" select="$prefix"/>
          <xsl:with-param name="owner" select="$owner"/>
          <xsl:with-param name="from" select="$from"/>
          <xsl:with-param name="to" select="$middle"/>
        </xsl:call-template>
        <xsl:call-template name="each">
          <xsl:with-param name="prefix" select="$prefix"/>
          <xsl:with-param name="owner" select="$owner"/>
          <xsl:with-param name="from" select="$middle"/>
          <xsl:with-param name="to" select="$to"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:when test="$to - $from = 1">
        <xsl:for-each select="id(concat($prefix, $owner, '.', $from))">
          <xsl:choose>
            <xsl:when test="$prefix = 'i'">
              <xsl:call-template name="list-item"/>
            </xsl:when>
            <xsl:when test="$prefix = 'l'">
              <xsl:call-template name="list"/>
            </xsl:when>
            <xsl:otherwise>
              <xsl:apply-templates select="." mode="anchor"/>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:for-each>
      </xsl:when>
    </xsl:choose>
  </xsl:template>

  <!-- One item: the paragraph's text and the lists nested in it. -->
  <xsl:template name="list-item">
    <li>
      <xsl:choose>
        <xsl:when test="@kavo:class and $shared-looks">
          <xsl:variable name="name" select="string(@kavo:class)"/>
          <xsl:variable name="item" select="."/>
          <xsl:for-each select="exsl:node-set($looks-tree)">
            <xsl:variable name="look" select="key('shared-look', $name)"/>
            <xsl:copy-of select="$look/@class"/>
            <xsl:if test="not($look)">
              <xsl:for-each select="$item">
                <xsl:call-template name="own-item-look"/>
              </xsl:for-each>
            </xsl:if>
          </xsl:for-each>
        </xsl:when>
        <xsl:otherwise>
          <xsl:call-template name="own-item-look"/>
        </xsl:otherwise>
      </xsl:choose>
      <xsl:if test="w:pPr/w:bidi">
        <xsl:attribute name="dir">rtl</xsl:attribute>
      </xsl:if>
      <xsl:if test="@kavo:bookmarks">
        <xsl:call-template name="leading-anchors"/>
      </xsl:if>
      <xsl:apply-templates/>
      <xsl:if test="@kavo:lists">
        <xsl:value-of select="$nl"/>
        <xsl:call-template name="each">
          <xsl:with-param name="prefix" select="'l'"/>
          <xsl:with-param name="owner" select="string(@kavo:id)"/>
          <xsl:with-param name="to" select="number(@kavo:lists)"/>
        </xsl:call-template>
      </xsl:if>
    </li>
    <xsl:value-of select="$nl"/>
  </xsl:template>

  <!-- The class and the CSS of a list item worked out on its own: its
       look without the indentation, which is its list's. -->
  <xsl:template name="own-item-look">
    <xsl:variable name="classes">
      <xsl:call-template name="paragraph-classes"/>
    </xsl:variable>
    <xsl:if test="$classes != ''">
      <xsl:attribute name="class"><xsl:value-of select="$classes"/></xsl:attribute>
    </xsl:if>
    <xsl:call-template name="paragraph-style">
      <xsl:with-param name="indent" select="false()"/>
    </xsl:call-template>
  </xsl:template>

  <!-- ================================================================ -->
  <!-- Runs                                                              -->
  <!-- ================================================================ -->

  <!-- A run: its content inside the tags its properties ask for. An on/off
       property (w:b, w:rtl, and w:bidi, w:titlePg, w:tblHeader elsewhere) is
       on where it is present: the host has removed those switched off, such
       as <w:b w:val="0"/>. An underline of "none" is no underline. -->
  <xsl:template match="w:r" name="run">
    <xsl:choose>
    <!-- Most runs have no properties, or none that are shown: nothing to
         look up and nothing to wrap, so their content goes straight to the
         page. -->
    <xsl:when test="not(w:rPr/*[self::w:rStyle or self::w:b or self::w:i or self::w:u or self::w:strike or self::w:dstrike
                                or self::w:vertAlign or self::w:color or self::w:highlight or self::w:shd or self::w:sz
                                or self::w:caps or self::w:smallCaps or self::w:rtl or self::w:rFonts or self::w:spacing
                                or self::w:w or self::w:lang or self::kavo:normal])">
      <xsl:apply-templates/>
    </xsl:when>
    <!-- An empty run gets no tags; a picture counts, also one inside
         alternative content. A run with text or a break is not empty, and
         most are that: their content is written once, inside the tags. -->
    <xsl:when test="w:t[string(.) != ''] or w:br or w:cr">
      <xsl:call-template name="formatted-run"/>
    </xsl:when>
    <xsl:otherwise>
      <xsl:variable name="content">
        <xsl:apply-templates/>
      </xsl:variable>
      <xsl:if test="string($content) != '' or .//w:drawing or .//w:pict or .//w:object">
        <xsl:call-template name="formatted-run"/>
      </xsl:if>
    </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A list item's marker: the run the kavo host puts first in the item,
       with the number as Word shows it and its suffix (a tab, a space), in
       the level's run properties; the page draws it, not the browser. -->
  <xsl:template match="w:r[@kavo:marker]">
    <span class="marker"><xsl:call-template name="run"/></span>
  </xsl:template>

  <!-- Shown, a run whose formatting changed (the host's kavo:formatted,
       beside the change's author and date) is a span of the class change
       with them, around the run as it is now. -->
  <xsl:template match="w:r[@kavo:formatted]" priority="1">
    <xsl:choose>
      <xsl:when test="$show-changes">
        <span>
          <xsl:call-template name="change-attributes">
            <xsl:with-param name="what" select="'Formatted'"/>
          </xsl:call-template>
          <xsl:choose>
            <xsl:when test="@kavo:commented"><mark class="comment"><xsl:call-template name="run"/></mark></xsl:when>
            <xsl:otherwise><xsl:call-template name="run"/></xsl:otherwise>
          </xsl:choose>
        </span>
      </xsl:when>
      <xsl:when test="@kavo:commented"><mark class="comment"><xsl:call-template name="run"/></mark></xsl:when>
      <xsl:otherwise><xsl:call-template name="run"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A run a comment covers (the host marks those, kavo:commented) is
       marked as covered, as Word highlights a comment's text; the comment's
       number after it links to the comment. -->
  <xsl:template match="w:r[@kavo:commented]">
    <mark class="comment"><xsl:call-template name="run"/></mark>
  </xsl:template>

  <!-- A run's content inside the tags and the CSS of its properties.
       Context: the run. -->
  <xsl:template name="formatted-run">
    <xsl:variable name="p" select="w:rPr"/>
    <xsl:variable name="vert" select="string($p/w:vertAlign/@w:val)"/>
    <!-- The tags of the switches, " b i u s sup sub" as the run has them. -->
    <xsl:variable name="switches" select="concat(substring(' b', 1, 2 * boolean($p/w:b)), substring(' i', 1, 2 * boolean($p/w:i)),
                                                 substring(' u', 1, 2 * boolean($p/w:u[not(@w:val = 'none')])),
                                                 substring(' s', 1, 2 * boolean($p/w:strike or $p/w:dstrike)),
                                                 substring(' sup', 1, 4 * ($vert = 'superscript' and not(w:footnoteReference or w:endnoteReference))),
                                                 substring(' sub', 1, 4 * ($vert = 'subscript')))"/>
    <xsl:choose>
      <!-- Most formatted runs are bold, italic and the like alone: their
           tags, nothing to look up. -->
      <xsl:when test="not(@kavo:style or $p/*[self::w:rStyle or self::w:color or self::w:highlight or self::w:shd or self::w:sz
                      or self::w:caps or self::w:smallCaps or self::w:rFonts or self::w:spacing or self::w:w
                      or self::kavo:normal or self::w:rtl or self::w:lang])">
        <xsl:call-template name="wrap">
          <xsl:with-param name="tags" select="normalize-space($switches)"/>
          <xsl:with-param name="css" select="''"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="styled-run">
          <xsl:with-param name="p" select="$p"/>
          <xsl:with-param name="switches" select="$switches"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A run with more than switches: the element of its character style,
       the CSS of its properties, its class, direction and language. -->
  <xsl:template name="styled-run">
    <xsl:param name="p"/>
    <xsl:param name="switches"/>
    <xsl:variable name="run-element">
      <xsl:if test="$p/w:rStyle">
        <xsl:variable name="run-style-id" select="string($p/w:rStyle/@w:val)"/>
        <xsl:for-each select="$config">
          <xsl:value-of select="key('run-style', $run-style-id)[1]/@element"/>
        </xsl:for-each>
      </xsl:if>
    </xsl:variable>
    <xsl:variable name="css">
      <xsl:if test="$p/*[self::w:color or self::w:highlight or self::w:shd or self::w:sz or self::w:caps or self::w:smallCaps
                    or self::w:rFonts or self::w:spacing or self::w:w or self::kavo:normal]">
        <xsl:call-template name="run-css">
          <xsl:with-param name="p" select="$p"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:variable>
    <xsl:variable name="tags">
      <xsl:if test="string($run-element) != ''">
        <xsl:value-of select="concat(' ', $run-element)"/>
      </xsl:if>
      <xsl:value-of select="$switches"/>
      <xsl:if test="$css != ''"> span</xsl:if>
    </xsl:variable>
    <!-- The content inside the tags, the span with the CSS, all in a span of
         its own when the run is right to left, in a character style (its
         class) or in a language the host left on it (one other than the
         document defaults') that is not the page's. -->
    <xsl:variable name="style-class">
      <xsl:if test="@kavo:style">
        <xsl:call-template name="style-class">
          <xsl:with-param name="name" select="string(@kavo:style)"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:variable>
    <xsl:variable name="other-lang" select="$p/w:lang/@w:val != '' and translate($p/w:lang/@w:val, $upper-case, $lower-case) != $page-lang"/>
    <xsl:choose>
      <xsl:when test="$p/w:rtl or $style-class != '' or $other-lang">
        <span>
          <xsl:if test="$style-class != ''">
            <xsl:attribute name="class"><xsl:value-of select="$style-class"/></xsl:attribute>
          </xsl:if>
          <xsl:if test="$p/w:rtl">
            <xsl:attribute name="dir">rtl</xsl:attribute>
          </xsl:if>
          <xsl:if test="$other-lang">
            <xsl:call-template name="lang">
              <xsl:with-param name="value" select="string($p/w:lang/@w:val)"/>
            </xsl:call-template>
          </xsl:if>
          <xsl:call-template name="wrap">
            <xsl:with-param name="tags" select="normalize-space($tags)"/>
            <xsl:with-param name="css" select="normalize-space($css)"/>
          </xsl:call-template>
        </span>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="wrap">
          <xsl:with-param name="tags" select="normalize-space($tags)"/>
          <xsl:with-param name="css" select="normalize-space($css)"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Colour, highlight or shading, size, capitals, face, weight (a run
       not bold in a bold heading: kavo:normal), character spacing and
       scaling, as CSS. A highlight wvhtml.xml names is the background;
       shading is, without one. -->
  <xsl:template name="run-css">
    <xsl:param name="p"/>
    <xsl:if test="$p/w:color">
      <xsl:call-template name="css-colour">
        <xsl:with-param name="property" select="'color'"/>
        <xsl:with-param name="value" select="string($p/w:color/@w:val)"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="$p/w:highlight or $p/w:shd">
      <xsl:variable name="highlight" select="string($p/w:highlight/@w:val)"/>
      <xsl:variable name="marker">
        <xsl:if test="$highlight != ''">
          <xsl:for-each select="$config">
            <xsl:value-of select="key('highlight', $highlight)[1]/@color"/>
          </xsl:for-each>
        </xsl:if>
      </xsl:variable>
      <xsl:call-template name="css-colour">
        <xsl:with-param name="property" select="'background-color'"/>
        <xsl:with-param name="value" select="concat($marker, substring($p/w:shd/@w:fill, 1, string-length($p/w:shd/@w:fill) * (string($marker) = '')))"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="$p/w:sz">
      <xsl:call-template name="css-length">
        <xsl:with-param name="property" select="'font-size'"/>
        <xsl:with-param name="value" select="number($p/w:sz/@w:val) div 2"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="$p/w:caps">text-transform: uppercase; </xsl:if>
    <xsl:if test="$p/w:smallCaps">font-variant: small-caps; </xsl:if>
    <xsl:if test="$p/w:rFonts">
      <xsl:call-template name="css-font-family">
        <xsl:with-param name="value" select="string($p/w:rFonts/@w:ascii)"/>
        <xsl:with-param name="family" select="string($p/w:rFonts/@kavo:family)"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="$p/kavo:normal">font-weight: normal; </xsl:if>
    <!-- Character spacing in twentieths of a point, within Word's 1584
         points either way. -->
    <xsl:variable name="spacing" select="number($p/w:spacing/@w:val)"/>
    <xsl:if test="$spacing != 0 and $spacing &gt;= -31680 and $spacing &lt;= 31680">
      <xsl:call-template name="css-length">
        <xsl:with-param name="property" select="'letter-spacing'"/>
        <xsl:with-param name="value" select="round($spacing div 2) div 10"/>
      </xsl:call-template>
    </xsl:if>
    <!-- Scaling (w:w, percent) as font-stretch, within the 50% to 200% CSS
         allows: a face with condensed or expanded forms draws them, and the
         line breaks as the text's own width. A transform would not apply to
         an inline span at all, and an inline-block of one would keep a
         wrapped run from breaking. -->
    <xsl:variable name="scale" select="number($p/w:w/@w:val)"/>
    <xsl:if test="$scale != 100 and $scale &gt;= 1 and $scale &lt;= 600">
      <xsl:value-of select="concat('font-stretch: ', $scale * ($scale &gt;= 50 and $scale &lt;= 200) + 50 * ($scale &lt; 50) + 200 * ($scale &gt; 200), '%; ')"/>
    </xsl:if>
  </xsl:template>

  <!-- The context run's content inside the tags named in $tags ("b i
       span"), outermost first; a span carries $css. The content is written
       once, inside the innermost tag. -->
  <xsl:template name="wrap">
    <xsl:param name="tags"/>
    <xsl:param name="css"/>
    <xsl:choose>
      <xsl:when test="$tags = ''">
        <xsl:apply-templates/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="tag" select="substring-before(concat($tags, ' '), ' ')"/>
        <xsl:variable name="inner" select="substring-after($tags, ' ')"/>
        <!-- xsl:element parses its name's template at every use: the tags
             the properties give are written as themselves. -->
        <xsl:choose>
          <xsl:when test="$tag = 'b'"><b><xsl:call-template name="wrap"><xsl:with-param name="tags" select="$inner"/><xsl:with-param name="css" select="$css"/></xsl:call-template></b></xsl:when>
          <xsl:when test="$tag = 'i'"><i><xsl:call-template name="wrap"><xsl:with-param name="tags" select="$inner"/><xsl:with-param name="css" select="$css"/></xsl:call-template></i></xsl:when>
          <xsl:when test="$tag = 'u'"><u><xsl:call-template name="wrap"><xsl:with-param name="tags" select="$inner"/><xsl:with-param name="css" select="$css"/></xsl:call-template></u></xsl:when>
          <xsl:when test="$tag = 's'"><s><xsl:call-template name="wrap"><xsl:with-param name="tags" select="$inner"/><xsl:with-param name="css" select="$css"/></xsl:call-template></s></xsl:when>
          <xsl:when test="$tag = 'sup'"><sup><xsl:call-template name="wrap"><xsl:with-param name="tags" select="$inner"/><xsl:with-param name="css" select="$css"/></xsl:call-template></sup></xsl:when>
          <xsl:when test="$tag = 'sub'"><sub><xsl:call-template name="wrap"><xsl:with-param name="tags" select="$inner"/><xsl:with-param name="css" select="$css"/></xsl:call-template></sub></xsl:when>
          <xsl:when test="$tag = 'span'"><span style="{$css}"><xsl:call-template name="wrap"><xsl:with-param name="tags" select="$inner"/><xsl:with-param name="css" select="$css"/></xsl:call-template></span></xsl:when>
          <xsl:otherwise>
            <xsl:element name="{$tag}">
              <xsl:call-template name="wrap"><xsl:with-param name="tags" select="$inner"/><xsl:with-param name="css" select="$css"/></xsl:call-template>
            </xsl:element>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="w:t">
    <xsl:value-of select="."/>
  </xsl:template>

  <!-- w:cr is a carriage return inside a run; it breaks the line like w:br.
       A page break before any text of its paragraph is the paragraph's
       page-break-before; one after text stays a line break, marked. -->
  <xsl:template match="w:br | w:cr">
    <xsl:choose>
      <xsl:when test="@w:type = 'page'">
        <!-- after text in its paragraph, or outside a run of one: not the
             paragraph's own page break (the host marks those, kavo:leads) -->
        <xsl:if test="not(@kavo:leads)">
          <br class="page-break"/>
        </xsl:if>
      </xsl:when>
      <xsl:when test="@w:type = 'column'">
        <br class="column-break"/>
      </xsl:when>
      <xsl:otherwise>
        <br/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="w:tab | w:ptab">
    <xsl:choose>
      <xsl:when test="string($tab/@class) != ''">
        <span class="{$tab/@class}"><xsl:value-of select="$tab"/></span>
      </xsl:when>
      <xsl:when test="$tab">
        <xsl:value-of select="$tab"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:text>&#160;&#160;&#160;&#160;</xsl:text>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A hyphen Word never breaks at, and one it breaks at only at a line
       end; old fonts rarely have U+2011, so the first is a plain hyphen. -->
  <xsl:template match="w:noBreakHyphen">
    <xsl:text>-</xsl:text>
  </xsl:template>

  <xsl:template match="w:softHyphen">
    <xsl:text>&#173;</xsl:text>
  </xsl:template>

  <!-- A symbol of a font without Unicode characters: the kavo host gives its code point in
       that font and the font's name (Symbol and Wingdings it writes as text itself). -->
  <xsl:template match="w:sym">
    <xsl:if test="string(@kavo:char) != ''">
      <xsl:variable name="css">
        <xsl:call-template name="css-font-family">
          <xsl:with-param name="value" select="string(@kavo:font)"/>
        </xsl:call-template>
      </xsl:variable>
      <span>
        <xsl:if test="$css != ''">
          <!-- the one declaration, without its "; " -->
          <xsl:attribute name="style"><xsl:value-of select="substring($css, 1, string-length($css) - 2)"/></xsl:attribute>
        </xsl:if>
        <xsl:value-of select="@kavo:char"/>
      </span>
    </xsl:if>
  </xsl:template>

  <!-- ================================================================ -->
  <!-- Values from the document in CSS and attributes                    -->
  <!-- ================================================================ -->

  <!-- What the document says reaches the page's style attributes and other
       attribute values only through the writers below, one for each kind of
       value. Each writes a value of its grammar as it stands and nothing at
       all for any other value, so that no value can end a declaration and
       begin one of its own (";", "/*", "url(" ...): properties, functions
       and comments in the page's CSS are the sheet's. Most are tests of
       translate() and string-length(); none recurses but the escapes of a
       CSS string, once for each character escaped.
         css-colour        six hex digits as Word writes them (the page gets
                           #RRGGBB), #RRGGBB as wvhtml.xml writes them, or a
                           colour name of CSS 2.1 in any case; not "auto".
         css-length        a number (the string of an XPath number: digits,
                           a point, a minus; not NaN, Infinity or an
                           exponent) in points, or as a percentage.
         css-border-style  a CSS keyword from a fixed list, for Word's
                           border style.
         css-font-family   a font's name as a quoted CSS string, its quotes,
                           backslash and line ends escaped; at most 64
                           characters; then wvhtml.xml's substitute and a
                           generic family from a fixed list.
         number-attribute  a whole number, such as colspan and width.
         lang              a language tag: letters, digits and hyphens,
                           beginning with a letter, at most 35 characters.
         anchor-name       a bookmark's name, clear of the page's own anchors.
         style-class       a Word style's name as a class of its own.
       Text in attributes (title, alt) is text: the serialiser escapes its
       quotes, so it stays one value of one attribute. Class names and
       element names are the converter's own, from wvhtml.xml (a style id
       only selects its entry there), or a style's name through
       style-class. -->

  <xsl:variable name="upper-case" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>
  <xsl:variable name="lower-case" select="'abcdefghijklmnopqrstuvwxyz'"/>
  <xsl:variable name="css-colour-names" select="' aqua black blue fuchsia gray green lime maroon navy olive orange purple red silver teal white yellow '"/>

  <!-- "property: colour; ", or with attribute true the attribute named
       property with the colour, or with bare true the colour alone (else
       $fallback, the sheet's own). Most values are a run's six hex digits:
       their test comes first and costs the least. -->
  <xsl:template name="css-colour">
    <xsl:param name="property"/>
    <xsl:param name="value"/>
    <xsl:param name="attribute"/>
    <xsl:param name="bare"/>
    <xsl:param name="fallback"/>
    <xsl:choose>
      <xsl:when test="string-length($value) = 6 and translate($value, '0123456789abcdefABCDEF', '') = ''">
        <xsl:choose>
          <xsl:when test="$bare"><xsl:value-of select="concat('#', $value)"/></xsl:when>
          <xsl:when test="$attribute">
            <xsl:attribute name="{$property}"><xsl:value-of select="concat('#', $value)"/></xsl:attribute>
          </xsl:when>
          <xsl:otherwise>
            <xsl:value-of select="concat($property, ': #', $value, '; ')"/>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="name" select="translate($value, $upper-case, $lower-case)"/>
        <xsl:variable name="colour" select="concat(
            substring($value, 1, 7 * (string-length($value) = 7 and starts-with($value, '#') and translate(substring($value, 2), '0123456789abcdefABCDEF', '') = '')),
            substring($name, 1, 7 * (not(contains($name, ' ')) and contains($css-colour-names, concat(' ', $name, ' ')))))"/>
        <xsl:choose>
          <xsl:when test="$colour = ''"><xsl:value-of select="$fallback"/></xsl:when>
          <xsl:when test="$bare"><xsl:value-of select="$colour"/></xsl:when>
          <xsl:when test="$attribute">
            <xsl:attribute name="{$property}"><xsl:value-of select="$colour"/></xsl:attribute>
          </xsl:when>
          <xsl:otherwise>
            <xsl:value-of select="concat($property, ': ', $colour, '; ')"/>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- "property: NUMBERpt; " for a value that is a number; with bare true
       "NUMBERpt" alone; with percent true "NUMBER%" in place of points, with
       unitless true the number alone. -->
  <xsl:template name="css-length">
    <xsl:param name="property"/>
    <xsl:param name="value"/>
    <xsl:param name="bare"/>
    <xsl:param name="percent"/>
    <xsl:param name="unitless"/>
    <xsl:if test="translate(number($value), '-.0123456789', '') = ''">
      <xsl:variable name="unit" select="concat(substring('pt', 1, 2 * not($percent or $unitless)), substring('%', 1, boolean($percent)))"/>
      <xsl:choose>
        <xsl:when test="$bare"><xsl:value-of select="concat(number($value), $unit)"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="concat($property, ': ', number($value), $unit, '; ')"/></xsl:otherwise>
      </xsl:choose>
    </xsl:if>
  </xsl:template>

  <!-- The CSS border style of one of Word's border styles (w:val): a fixed
       keyword for each; "none" for nil, none and no value; solid for any
       other. -->
  <xsl:template name="css-border-style">
    <xsl:param name="value"/>
    <xsl:choose>
      <xsl:when test="$value = 'single' or $value = 'thick' or $value = 'wave' or $value = 'doubleWave'">solid</xsl:when>
      <xsl:when test="$value = 'nil' or $value = 'none' or $value = ''">none</xsl:when>
      <xsl:when test="$value = 'double' or $value = 'triple' or starts-with($value, 'thinThick') or starts-with($value, 'thickThin')">double</xsl:when>
      <xsl:when test="$value = 'dotted'">dotted</xsl:when>
      <xsl:when test="$value = 'dashed' or $value = 'dashSmallGap' or $value = 'dotDash' or $value = 'dotDotDash' or $value = 'dashDotStroked'">dashed</xsl:when>
      <xsl:when test="$value = 'threeDEmboss'">ridge</xsl:when>
      <xsl:when test="$value = 'threeDEngrave'">groove</xsl:when>
      <xsl:when test="$value = 'outset'">outset</xsl:when>
      <xsl:when test="$value = 'inset'">inset</xsl:when>
      <xsl:otherwise>solid</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- "border-SIDE: WIDTH STYLE COLOUR; " for one edge of a cell's explicit
       w:tcBorders (w:top, w:left, w:bottom, w:right), "border: ..." for all
       four with side ''; nothing for nil or none. The width is w:sz in eighths of a point, from a quarter point
       to twelve; a colour that is not one (auto) is black. Written as it
       goes, without variables of markup: a table writes four for each
       cell. -->
  <xsl:template name="css-border">
    <xsl:param name="side"/>
    <xsl:param name="border"/>
    <xsl:variable name="val" select="string($border/@w:val)"/>
    <xsl:if test="$val != 'nil' and $val != 'none' and $val != ''">
      <xsl:variable name="eighths" select="number($border/@w:sz)"/>
      <xsl:value-of select="concat('border', substring('-', 1, $side != ''), $side, ': ')"/>
      <!-- The width is a number of its own making: eighths of a point
           from 2 to 96, else the nearer of 0.25 pt and 12 pt. -->
      <xsl:value-of select="concat(substring($eighths div 8, 1, 32 * ($eighths &gt; 2 and $eighths &lt;= 96)),
          substring('12', 1, 2 * ($eighths &gt; 96)), substring('0.25', 1, 4 * not($eighths &gt; 2)), 'pt ')"/>
      <xsl:call-template name="css-border-style">
        <xsl:with-param name="value" select="$val"/>
      </xsl:call-template>
      <xsl:text> </xsl:text>
      <xsl:call-template name="css-colour">
        <xsl:with-param name="value" select="string($border/@w:color)"/>
        <xsl:with-param name="bare" select="true()"/>
        <xsl:with-param name="fallback" select="'#000000'"/>
      </xsl:call-template>
      <xsl:text>; </xsl:text>
    </xsl:if>
  </xsl:template>

  <!-- "font-family: 'NAME', 'SUBSTITUTE', GENERIC; ": the face, then the
       face wvhtml.xml names in its place where a browser lacks it (the
       metric-compatible free faces of the common Office ones), then the
       generic family: wvhtml.xml's for the face, else the one of the
       document's font table (family: roman, swiss, modern, script or
       decorative), else none. Faces are compared without case, as Word
       compares them. -->
  <xsl:key name="font" match="/wvhtml/fonts/font" use="translate(@name, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')"/>
  <xsl:template name="css-font-family">
    <xsl:param name="value"/>
    <xsl:param name="family" select="''"/>
    <xsl:if test="$value != '' and string-length($value) &lt;= 64">
      <xsl:variable name="name" select="translate($value, $upper-case, $lower-case)"/>
      <xsl:variable name="entry">
        <xsl:for-each select="$config">
          <xsl:for-each select="key('font', $name)[1]">
            <xsl:value-of select="concat(@generic, '|', @substitute)"/>
          </xsl:for-each>
        </xsl:for-each>
      </xsl:variable>
      <xsl:variable name="substitute" select="substring-after($entry, '|')"/>
      <xsl:variable name="configured" select="substring-before($entry, '|')"/>
      <xsl:variable name="generic">
        <xsl:choose>
          <xsl:when test="$configured = 'serif' or $configured = 'sans-serif' or $configured = 'monospace' or $configured = 'cursive' or $configured = 'fantasy'">
            <xsl:value-of select="$configured"/>
          </xsl:when>
          <xsl:when test="$family = 'roman'">serif</xsl:when>
          <xsl:when test="$family = 'swiss'">sans-serif</xsl:when>
          <xsl:when test="$family = 'modern'">monospace</xsl:when>
          <xsl:when test="$family = 'script'">cursive</xsl:when>
          <xsl:when test="$family = 'decorative'">fantasy</xsl:when>
        </xsl:choose>
      </xsl:variable>
      <xsl:text>font-family: '</xsl:text>
      <xsl:call-template name="css-string-content">
        <xsl:with-param name="value" select="$value"/>
      </xsl:call-template>
      <xsl:text>'</xsl:text>
      <xsl:if test="$substitute != '' and string-length($substitute) &lt;= 64 and translate($substitute, $upper-case, $lower-case) != $name">
        <xsl:text>, '</xsl:text>
        <xsl:call-template name="css-string-content">
          <xsl:with-param name="value" select="$substitute"/>
        </xsl:call-template>
        <xsl:text>'</xsl:text>
      </xsl:if>
      <xsl:if test="$generic != ''">
        <xsl:value-of select="concat(', ', $generic)"/>
      </xsl:if>
      <xsl:text>; </xsl:text>
    </xsl:if>
  </xsl:template>

  <!-- What a CSS string may hold of $value: the characters that would end
       it or escape what follows (' " \ and line ends), and < and >, which
       could end the head's style element where a rule holds the string, as
       CSS escapes, hex digits and a space ("\27 "); the rest as it stands. -->
  <xsl:variable name="css-string-specials" select="concat(&quot;'&quot;, '&quot;\&#10;&#13;&lt;&gt;')"/>
  <xsl:template name="css-string-content">
    <xsl:param name="value"/>
    <xsl:choose>
      <xsl:when test="translate($value, $css-string-specials, '') = $value">
        <xsl:value-of select="$value"/>
      </xsl:when>
      <xsl:otherwise>
        <!-- the plain characters before the first special one -->
        <xsl:variable name="plain" select="string-length(substring-before(translate($value, $css-string-specials, &quot;'''''''&quot;), &quot;'&quot;))"/>
        <xsl:variable name="special" select="substring($value, $plain + 1, 1)"/>
        <xsl:value-of select="substring($value, 1, $plain)"/>
        <xsl:choose>
          <xsl:when test="$special = &quot;'&quot;">\27 </xsl:when>
          <xsl:when test="$special = '&quot;'">\22 </xsl:when>
          <xsl:when test="$special = '\'">\5c </xsl:when>
          <xsl:when test="$special = '&#10;'">\a </xsl:when>
          <xsl:when test="$special = '&lt;'">\3c </xsl:when>
          <xsl:when test="$special = '&gt;'">\3e </xsl:when>
          <xsl:otherwise>\d </xsl:otherwise>
        </xsl:choose>
        <xsl:call-template name="css-string-content">
          <xsl:with-param name="value" select="substring($value, $plain + 2)"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The class of a Word style's name (w:name, from the host's kavo:style):
       "ws-" and the name in lower case, a space or an underscore as a
       hyphen, every character but ASCII letters, digits and hyphens left
       out, at most 64 of them ("heading 1" gives ws-heading-1, "Block Text"
       ws-block-text); nothing for a name with none of those. The prefix
       keeps the class clear of the converter's own (header, note, list ...). -->
  <xsl:variable name="class-characters" select="'abcdefghijklmnopqrstuvwxyz0123456789-'"/>
  <xsl:template name="style-class">
    <xsl:param name="name"/>
    <xsl:param name="prefix" select="'ws-'"/>
    <xsl:variable name="spaced" select="translate(translate($name, $upper-case, $lower-case), ' _', '--')"/>
    <xsl:variable name="safe" select="substring(translate($spaced, translate($spaced, $class-characters, ''), ''), 1, 64)"/>
    <xsl:if test="translate($safe, '-', '') != ''">
      <xsl:value-of select="concat($prefix, $safe)"/>
    </xsl:if>
  </xsl:template>

  <!-- The attribute $name with $value when that is a whole number. -->
  <xsl:template name="number-attribute">
    <xsl:param name="name"/>
    <xsl:param name="value"/>
    <xsl:if test="translate(string($value), '0123456789', '') = '' and string($value) != ''">
      <xsl:attribute name="{$name}"><xsl:value-of select="$value"/></xsl:attribute>
    </xsl:if>
  </xsl:template>

  <!-- The page's language: the core properties' when it is a language
       tag, else the one wvhtml.xml gives. -->
  <xsl:variable name="page-lang-text">
    <xsl:call-template name="language-tag">
      <xsl:with-param name="value" select="normalize-space($core/dc:language)"/>
      <xsl:with-param name="default" select="string($page/@lang)"/>
    </xsl:call-template>
  </xsl:variable>
  <!-- A string, not a tree fragment: runs in another language compare with it. -->
  <xsl:variable name="page-lang" select="translate(string($page-lang-text), $upper-case, $lower-case)"/>

  <!-- $value when it is a language tag, else $default (the sheet's own). -->
  <xsl:template name="language-tag">
    <xsl:param name="value"/>
    <xsl:param name="default"/>
    <xsl:variable name="tag" select="$value != '' and string-length($value) &lt;= 35
                                     and translate(substring($value, 1, 1), concat($upper-case, $lower-case), '') = ''
                                     and translate($value, concat($upper-case, $lower-case, '0123456789-'), '') = ''"/>
    <xsl:value-of select="concat(substring($value, 1, 35 * $tag), substring($default, 1, string-length($default) * not($tag)))"/>
  </xsl:template>

  <!-- The lang attribute of language-tag, when that is not empty. -->
  <xsl:template name="lang">
    <xsl:param name="value"/>
    <xsl:param name="default" select="''"/>
    <xsl:variable name="lang">
      <xsl:call-template name="language-tag">
        <xsl:with-param name="value" select="$value"/>
        <xsl:with-param name="default" select="$default"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:if test="$lang != ''">
      <xsl:attribute name="lang"><xsl:value-of select="$lang"/></xsl:attribute>
    </xsl:if>
  </xsl:template>

  <!-- The page's name for a document's bookmark, in its anchor and in the
       document's links to it. The page's own anchors are the notes' and
       comments': fn, en or cm and a number (endnotes count i, ii, iii), with
       ref before the number for the mark in the text (fn1, fnref1, eni,
       enrefii, cm3, cmref3). A bookmark named like one of those in any case
       (browsers once matched anchors without case), or with the prefix bm-,
       which Word's names never have (letters, digits and _), gets bm-
       before its name; its links get it too. So no bookmark takes a name of
       the page's own, and no two names the page writes are the same where
       the document's are not. -->
  <xsl:template name="anchor-name">
    <xsl:param name="name"/>
    <xsl:variable name="lower" select="translate($name, $upper-case, $lower-case)"/>
    <xsl:variable name="kind" select="substring($lower, 1, 2)"/>
    <xsl:variable name="number" select="substring($lower, 3 + 3 * starts-with(substring($lower, 3), 'ref'))"/>
    <xsl:if test="starts-with($lower, 'bm-') or ($number != '' and (($kind = 'en' and translate($number, 'ivxlcdm', '') = '')
                  or (($kind = 'fn' or $kind = 'cm') and translate($number, '0123456789', '') = '')))">bm-</xsl:if>
    <xsl:value-of select="$name"/>
  </xsl:template>

  <!-- ================================================================ -->
  <!-- Links and fields                                                  -->
  <!-- ================================================================ -->

  <xsl:template match="w:hyperlink">
    <xsl:variable name="id" select="string(@r:id)"/>
    <xsl:variable name="target">
      <xsl:for-each select="$relationships-part">
        <xsl:value-of select="key('relationship', $id)[1]/@Target"/>
      </xsl:for-each>
    </xsl:variable>
    <!-- An anchor in another page keeps its name; one in this page is a
         bookmark's, as the page names it. -->
    <xsl:variable name="href">
      <xsl:value-of select="$target"/>
      <xsl:if test="string(@w:anchor) != ''">
        <xsl:text>#</xsl:text>
        <xsl:choose>
          <xsl:when test="string($target) = ''">
            <xsl:call-template name="anchor-name">
              <xsl:with-param name="name" select="string(@w:anchor)"/>
            </xsl:call-template>
          </xsl:when>
          <xsl:otherwise>
            <xsl:value-of select="@w:anchor"/>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:if>
    </xsl:variable>
    <!-- A link inside another (Word nests them, HTML may not) keeps its text
         inside the outer one. -->
    <xsl:choose>
      <xsl:when test="$href != '' and not(ancestor::w:hyperlink or ancestor::w:fldSimple[starts-with(normalize-space(@w:instr), 'HYPERLINK ')])">
        <a href="{$href}">
          <xsl:if test="string(@w:tooltip) != ''">
            <xsl:attribute name="title"><xsl:value-of select="@w:tooltip"/></xsl:attribute>
          </xsl:if>
          <xsl:apply-templates/>
        </a>
      </xsl:when>
      <xsl:otherwise>
        <xsl:apply-templates/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A simple field shows its result; a HYPERLINK field links it:
       HYPERLINK "url" or HYPERLINK \l "bookmark". -->
  <xsl:template match="w:fldSimple">
    <xsl:variable name="instr" select="normalize-space(@w:instr)"/>
    <xsl:variable name="quoted" select="substring-before(substring-after($instr, '&quot;'), '&quot;')"/>
    <xsl:choose>
      <xsl:when test="starts-with($instr, 'HYPERLINK ') and $quoted != ''
                      and not(ancestor::w:hyperlink or ancestor::w:fldSimple[starts-with(normalize-space(@w:instr), 'HYPERLINK ')])">
        <a>
          <xsl:attribute name="href">
            <xsl:choose>
              <xsl:when test="contains(substring-before($instr, '&quot;'), '\l')">
                <xsl:text>#</xsl:text>
                <xsl:call-template name="anchor-name">
                  <xsl:with-param name="name" select="$quoted"/>
                </xsl:call-template>
              </xsl:when>
              <xsl:otherwise>
                <xsl:value-of select="$quoted"/>
              </xsl:otherwise>
            </xsl:choose>
          </xsl:attribute>
          <xsl:apply-templates/>
        </a>
      </xsl:when>
      <xsl:otherwise>
        <xsl:apply-templates/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ================================================================ -->
  <!-- Tables                                                            -->
  <!-- ================================================================ -->

  <!-- A table is drawn from its direct properties alone (the host has copied
       its table style's onto it):
         <table style>  border-collapse: collapse, or separate with
                        border-spacing where w:tblCellSpacing gives room
                        between cells; the width (below); w:jc as auto
                        margins; w:tblInd on the leading side; dir="rtl"
                        for a right-to-left table (w:bidiVisual), which
                        also starts on the right.
         <colgroup>     one <col style="width"> for each w:gridCol: the
                        grid is Word's last layout of the table, and a
                        column so wide draws as Word drew it (a word too
                        long for it still widens it, as in Word's autofit).
         widths         w:tblW dxa in points, pct as a percentage, auto and
                        nil none; a fixed layout (w:tblLayout) is
                        table-layout: fixed, as wide as its grid where
                        w:tblW gives no width.
         <thead>        the rows with w:tblHeader that lead the table (the
                        ones Word repeats), as <th> cells; the others in
                        <tbody>. Both row groups start their cells at the
                        top, as Word does (vertical-align: top).
         <tr style>     w:trHeight as its height: atLeast and exact alike
                        (CSS lets no cell clip its content to a row).
         <td style>     background-color (w:shd fill), vertical-align
                        (w:vAlign center, bottom), padding from the cell
                        margins, the edges the host made explicit
                        (w:tcBorders); colspan and rowspan. -->
  <xsl:template match="w:tbl">
    <xsl:variable name="pr" select="w:tblPr"/>
    <xsl:variable name="rtl" select="boolean($pr/w:bidiVisual)"/>
    <xsl:variable name="grid" select="w:tblGrid/w:gridCol"/>
    <!-- The header rows are those before the first ordinary row, counted
         once: a search of the rows before each row would take time growing
         with the square of the rows. -->
    <xsl:variable name="first-ordinary" select="w:tr[not(w:trPr/w:tblHeader)][1]"/>
    <xsl:variable name="leading" select="count($first-ordinary/preceding-sibling::w:tr) + count(w:tr) * not($first-ordinary)"/>
    <xsl:variable name="head" select="w:tr[position() &lt;= $leading]"/>
    <xsl:variable name="rows" select="w:tr[position() &gt; $leading]"/>
    <!-- The padding of the cells that have no margins of their own, written
         once and handed down to the rows and the cells: a cell that worked it
         out again would cost every cell what only a few need. -->
    <xsl:variable name="padding">
      <xsl:call-template name="cell-padding">
        <xsl:with-param name="pr" select="$pr"/>
      </xsl:call-template>
    </xsl:variable>
    <!-- The leading cell margin, which the table's edge stands out by. -->
    <xsl:variable name="start">
      <xsl:call-template name="cell-margin">
        <xsl:with-param name="table" select="$pr/w:tblCellMar/w:start | $pr/w:tblCellMar/w:left"/>
        <xsl:with-param name="default" select="5.4"/>
      </xsl:call-template>
    </xsl:variable>
    <!-- Cells take their widths from the grid, else from their own w:tcW. -->
    <xsl:variable name="cell-widths" select="not($grid[1]/@w:w &gt; 0)"/>
    <xsl:variable name="css">
      <!-- Word's spacing is the room it leaves on each side of a cell: twice
           it between two cells. -->
      <xsl:variable name="spacing" select="$pr/w:tblCellSpacing[not(@w:type) or @w:type = 'dxa'][number(@w:w) &gt; 0][1]"/>
      <xsl:choose>
        <xsl:when test="$spacing">
          <xsl:text>border-collapse: separate; </xsl:text>
          <xsl:call-template name="css-length">
            <xsl:with-param name="property" select="'border-spacing'"/>
            <xsl:with-param name="value" select="$spacing/@w:w div 10"/>
          </xsl:call-template>
        </xsl:when>
        <!-- Each cell draws the borders the host made explicit on it; where
             two meet they are the same. -->
        <xsl:otherwise>border-collapse: collapse; </xsl:otherwise>
      </xsl:choose>
      <xsl:variable name="width">
        <xsl:call-template name="table-width">
          <xsl:with-param name="width" select="$pr/w:tblW"/>
        </xsl:call-template>
      </xsl:variable>
      <!-- A fixed layout needs a width: the table's own, else its grid's
           (a table of percent keeps its share, as LibreOffice draws it,
           its columns in the grid's proportions). -->
      <xsl:variable name="grid-width" select="sum($grid/@w:w)"/>
      <xsl:choose>
        <xsl:when test="not($pr/w:tblLayout/@w:type = 'fixed')"><xsl:value-of select="$width"/></xsl:when>
        <xsl:when test="string($width) != ''">
          <xsl:value-of select="concat('table-layout: fixed; ', $width)"/>
        </xsl:when>
        <xsl:when test="$grid-width &gt; 0">
          <xsl:text>table-layout: fixed; </xsl:text>
          <xsl:call-template name="css-length">
            <xsl:with-param name="property" select="'width'"/>
            <xsl:with-param name="value" select="$grid-width div 20"/>
          </xsl:call-template>
        </xsl:when>
      </xsl:choose>
      <xsl:variable name="jc" select="string($pr/w:jc/@w:val)"/>
      <xsl:choose>
        <xsl:when test="$jc = 'center'">margin-left: auto; margin-right: auto; </xsl:when>
        <xsl:when test="($jc = 'right' or $jc = 'end') and $rtl">margin-right: auto; </xsl:when>
        <xsl:when test="$jc = 'right' or $jc = 'end'">margin-left: auto; </xsl:when>
        <xsl:otherwise>
          <!-- w:tblInd is measured to the text of the first cell: the
               table's edge is the table's leading cell margin before it,
               in the margin when there is no indentation. A table in a
               cell is measured to its edge. In hundredths of a point, as
               twips are: the difference of two decimals is not exact
               (6.6 - 5.4 is 1.199999999999999). -->
          <xsl:variable name="offset" select="round((sum($pr/w:tblInd[not(@w:type) or @w:type = 'dxa'][1]/@w:w) div 20 - $start * not(ancestor::w:tbl)) * 100) div 100"/>
          <xsl:if test="$rtl">margin-left: auto; </xsl:if>
          <xsl:if test="$offset != 0">
            <xsl:call-template name="css-length">
              <xsl:with-param name="property" select="concat('margin-', substring('left', 1, 4 * not($rtl)), substring('right', 1, 5 * $rtl))"/>
              <xsl:with-param name="value" select="$offset"/>
            </xsl:call-template>
          </xsl:if>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <table>
      <xsl:attribute name="style"><xsl:value-of select="substring($css, 1, string-length($css) - 2)"/></xsl:attribute>
      <xsl:if test="$rtl">
        <xsl:attribute name="dir">rtl</xsl:attribute>
      </xsl:if>
      <xsl:value-of select="$nl"/>
      <!-- The title of a chart whose values the host wrote as this table;
           else the caption paragraph the host bound to it (a child of the
           table, above it or below it). -->
      <xsl:if test="@kavo:caption != ''">
        <caption><xsl:value-of select="@kavo:caption"/></caption>
      </xsl:if>
      <xsl:for-each select="w:p[@kavo:caption = 'top' or @kavo:caption = 'bottom'][1][not(../@kavo:caption != '')]">
        <caption>
          <xsl:if test="@kavo:caption = 'bottom'">
            <xsl:attribute name="style">caption-side: bottom</xsl:attribute>
          </xsl:if>
          <xsl:call-template name="paragraph"/>
        </caption>
        <xsl:value-of select="$nl"/>
      </xsl:for-each>
      <xsl:if test="$grid">
        <colgroup>
          <xsl:for-each select="$grid">
            <col>
              <xsl:variable name="width">
                <xsl:if test="@w:w &gt; 0">
                  <xsl:call-template name="css-length">
                    <xsl:with-param name="property" select="'width'"/>
                    <xsl:with-param name="value" select="@w:w div 20"/>
                  </xsl:call-template>
                </xsl:if>
              </xsl:variable>
              <xsl:if test="string($width) != ''">
                <xsl:attribute name="style"><xsl:value-of select="substring($width, 1, string-length($width) - 2)"/></xsl:attribute>
              </xsl:if>
            </col>
          </xsl:for-each>
        </colgroup>
        <xsl:value-of select="$nl"/>
      </xsl:if>
      <xsl:if test="$head">
        <thead style="vertical-align: top">
          <xsl:value-of select="$nl"/>
          <xsl:apply-templates select="$head">
            <xsl:with-param name="cell" select="'th'"/>
            <xsl:with-param name="pr" select="$pr"/>
            <xsl:with-param name="cell-widths" select="$cell-widths"/>
            <xsl:with-param name="padding" select="string($padding)"/>
          </xsl:apply-templates>
        </thead>
        <xsl:value-of select="$nl"/>
      </xsl:if>
      <xsl:if test="$rows">
        <tbody style="vertical-align: top">
          <xsl:value-of select="$nl"/>
          <xsl:apply-templates select="$rows">
            <xsl:with-param name="pr" select="$pr"/>
            <xsl:with-param name="cell-widths" select="$cell-widths"/>
            <xsl:with-param name="padding" select="string($padding)"/>
          </xsl:apply-templates>
        </tbody>
        <xsl:value-of select="$nl"/>
      </xsl:if>
    </table>
    <xsl:value-of select="$nl"/>
  </xsl:template>

  <!-- "width: ...; " for a table's or a cell's width (w:tblW, w:tcW): dxa
       (or no type) in points less $less, pct in fiftieths of a percent or
       as a percentage written with "%"; nothing for auto, nil, other types
       and widths that are not above nothing. -->
  <xsl:template name="table-width">
    <xsl:param name="width"/>
    <xsl:param name="less" select="0"/>
    <xsl:variable name="value" select="string($width[1]/@w:w)"/>
    <xsl:choose>
      <xsl:when test="$width[1]/@w:type = 'pct'">
        <xsl:variable name="percent">
          <xsl:choose>
            <xsl:when test="contains($value, '%')"><xsl:value-of select="number(substring-before($value, '%'))"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="$value div 50"/></xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:if test="$percent &gt; 0">
          <xsl:call-template name="css-length">
            <xsl:with-param name="property" select="'width'"/>
            <xsl:with-param name="value" select="$percent"/>
            <xsl:with-param name="percent" select="true()"/>
          </xsl:call-template>
        </xsl:if>
      </xsl:when>
      <xsl:when test="(not($width[1]/@w:type) or $width[1]/@w:type = 'dxa') and $value div 20 - $less &gt; 0">
        <xsl:call-template name="css-length">
          <xsl:with-param name="property" select="'width'"/>
          <xsl:with-param name="value" select="$value div 20 - $less"/>
        </xsl:call-template>
      </xsl:when>
    </xsl:choose>
  </xsl:template>

  <!-- One cell margin in points: of the candidates of the cell (one side of
       its w:tcMar, by the side's new name or its old one), else of its row
       (w:tblPrEx/w:tblCellMar), else of its table (w:tblCellMar), the last
       that is a width in twips (dxa, or no type) from nothing to 22 inches,
       or nil (nothing); else $default, Word's. The three are looked at
       apart: a union of nodes from the table, a row and a cell would be
       put in document order by walking the rows between them. -->
  <xsl:template name="cell-margin">
    <xsl:param name="table" select="/.."/>
    <xsl:param name="row" select="/.."/>
    <xsl:param name="cell" select="/.."/>
    <xsl:param name="default"/>
    <xsl:variable name="own" select="$cell[@w:type = 'nil' or ((not(@w:type) or @w:type = 'dxa') and @w:w &gt;= 0 and @w:w &lt;= 31680)][last()]"/>
    <xsl:variable name="rows" select="$row[@w:type = 'nil' or ((not(@w:type) or @w:type = 'dxa') and @w:w &gt;= 0 and @w:w &lt;= 31680)][last()]"/>
    <xsl:variable name="tables" select="$table[@w:type = 'nil' or ((not(@w:type) or @w:type = 'dxa') and @w:w &gt;= 0 and @w:w &lt;= 31680)][last()]"/>
    <xsl:variable name="margin" select="$own | $rows[not($own)] | $tables[not($own or $rows)]"/>
    <xsl:choose>
      <xsl:when test="not($margin)"><xsl:value-of select="$default"/></xsl:when>
      <xsl:when test="$margin/@w:type = 'nil'">0</xsl:when>
      <xsl:otherwise><xsl:value-of select="$margin/@w:w div 20"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- "padding: ...; " for a cell's margins in points, start and end on
       the right and the left of a right-to-left table: one value where the
       four are alike, two where the top is the bottom and the left the
       right (as Word's own), three where only the left is the right. -->
  <xsl:template name="padding">
    <xsl:param name="top"/>
    <xsl:param name="bottom"/>
    <xsl:param name="start"/>
    <xsl:param name="end"/>
    <xsl:param name="rtl"/>
    <xsl:variable name="left" select="concat(substring($start, 1, 99 * not($rtl)), substring($end, 1, 99 * $rtl))"/>
    <xsl:variable name="right" select="concat(substring($end, 1, 99 * not($rtl)), substring($start, 1, 99 * $rtl))"/>
    <xsl:text>padding: </xsl:text>
    <xsl:call-template name="css-length">
      <xsl:with-param name="value" select="$top"/>
      <xsl:with-param name="bare" select="true()"/>
    </xsl:call-template>
    <xsl:if test="not($top = $right and $right = $bottom and $bottom = $left)">
      <xsl:text> </xsl:text>
      <xsl:call-template name="css-length">
        <xsl:with-param name="value" select="$right"/>
        <xsl:with-param name="bare" select="true()"/>
      </xsl:call-template>
      <xsl:if test="not($top = $bottom and $left = $right)">
        <xsl:text> </xsl:text>
        <xsl:call-template name="css-length">
          <xsl:with-param name="value" select="$bottom"/>
          <xsl:with-param name="bare" select="true()"/>
        </xsl:call-template>
        <xsl:if test="$left != $right">
          <xsl:text> </xsl:text>
          <xsl:call-template name="css-length">
            <xsl:with-param name="value" select="$left"/>
            <xsl:with-param name="bare" select="true()"/>
          </xsl:call-template>
        </xsl:if>
      </xsl:if>
    </xsl:if>
    <xsl:text>; </xsl:text>
  </xsl:template>

  <!-- A row: its height, and the cell margins of its exception
       (w:tblPrEx) over its table's. -->
  <xsl:template match="w:tr">
    <xsl:param name="cell" select="'td'"/>
    <xsl:param name="pr" select="/.."/>
    <xsl:param name="cell-widths" select="false()"/>
    <xsl:param name="padding" select="'padding: 0pt 5.4pt; '"/>
    <tr>
      <xsl:variable name="height" select="w:trPr/w:trHeight[1][not(@w:hRule = 'auto')]/@w:val"/>
      <xsl:if test="$height &gt; 0">
        <xsl:variable name="css">
          <xsl:call-template name="css-length">
            <xsl:with-param name="property" select="'height'"/>
            <xsl:with-param name="value" select="$height div 20"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:if test="string($css) != ''">
          <xsl:attribute name="style"><xsl:value-of select="substring($css, 1, string-length($css) - 2)"/></xsl:attribute>
        </xsl:if>
      </xsl:if>
      <xsl:choose>
        <xsl:when test="w:tblPrEx/w:tblCellMar">
          <xsl:variable name="row-padding">
            <xsl:call-template name="cell-padding">
              <xsl:with-param name="pr" select="$pr"/>
            </xsl:call-template>
          </xsl:variable>
          <xsl:apply-templates select="w:tc | w:sdt | w:customXml">
            <xsl:with-param name="cell" select="$cell"/>
            <xsl:with-param name="pr" select="$pr"/>
            <xsl:with-param name="cell-widths" select="$cell-widths"/>
            <xsl:with-param name="padding" select="string($row-padding)"/>
          </xsl:apply-templates>
        </xsl:when>
        <xsl:otherwise>
          <xsl:apply-templates select="w:tc | w:sdt | w:customXml">
            <xsl:with-param name="cell" select="$cell"/>
            <xsl:with-param name="pr" select="$pr"/>
            <xsl:with-param name="cell-widths" select="$cell-widths"/>
            <xsl:with-param name="padding" select="$padding"/>
          </xsl:apply-templates>
        </xsl:otherwise>
      </xsl:choose>
    </tr>
    <xsl:value-of select="$nl"/>
  </xsl:template>

  <!-- "padding: ...; " for the cells of a table, of a row with margins of
       its own or for a cell with its own (w:tcMar), and then a cell's width
       where the table has no grid ($cell-widths). Context: the table, the
       row or the cell; $pr the table's w:tblPr, handed down (a cell that
       looked its table up would go through all the table's rows to find
       it). Each side
       is the last valid one of the table's w:tblCellMar, the row's
       w:tblPrEx/w:tblCellMar and the cell's w:tcMar, in document order, so
       the cell's over the row's over the table's; Word's own (none at the
       top and the bottom, 108 twips at the start and the end) where none
       is. Start and end are the right and the left in a right-to-left
       table. Only tables, and rows and cells with margins of their own, come
       here: the others take the padding their table wrote once. -->
  <xsl:template name="cell-padding">
    <xsl:param name="pr" select="/.."/>
    <xsl:param name="cell-widths" select="false()"/>
    <xsl:variable name="table" select="$pr/w:tblCellMar"/>
    <xsl:variable name="row" select="(self::w:tr | self::w:tc/ancestor::w:tr[1])/w:tblPrEx/w:tblCellMar"/>
    <xsl:variable name="cell" select="self::w:tc/w:tcPr/w:tcMar"/>
    <xsl:variable name="top">
      <xsl:call-template name="cell-margin">
        <xsl:with-param name="table" select="$table/w:top"/>
        <xsl:with-param name="row" select="$row/w:top"/>
        <xsl:with-param name="cell" select="$cell/w:top"/>
        <xsl:with-param name="default" select="0"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="bottom">
      <xsl:call-template name="cell-margin">
        <xsl:with-param name="table" select="$table/w:bottom"/>
        <xsl:with-param name="row" select="$row/w:bottom"/>
        <xsl:with-param name="cell" select="$cell/w:bottom"/>
        <xsl:with-param name="default" select="0"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="start">
      <xsl:call-template name="cell-margin">
        <xsl:with-param name="table" select="$table/w:start | $table/w:left"/>
        <xsl:with-param name="row" select="$row/w:start | $row/w:left"/>
        <xsl:with-param name="cell" select="$cell/w:start | $cell/w:left"/>
        <xsl:with-param name="default" select="5.4"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="end">
      <xsl:call-template name="cell-margin">
        <xsl:with-param name="table" select="$table/w:end | $table/w:right"/>
        <xsl:with-param name="row" select="$row/w:end | $row/w:right"/>
        <xsl:with-param name="cell" select="$cell/w:end | $cell/w:right"/>
        <xsl:with-param name="default" select="5.4"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:call-template name="padding">
      <xsl:with-param name="top" select="string($top)"/>
      <xsl:with-param name="bottom" select="string($bottom)"/>
      <xsl:with-param name="start" select="string($start)"/>
      <xsl:with-param name="end" select="string($end)"/>
      <xsl:with-param name="rtl" select="boolean($pr/w:bidiVisual)"/>
    </xsl:call-template>
    <!-- A cell's CSS width is its text's: the margins are not in it. -->
    <xsl:if test="$cell-widths">
      <xsl:call-template name="table-width">
        <xsl:with-param name="width" select="w:tcPr/w:tcW"/>
        <xsl:with-param name="less" select="$start + $end"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- A cell that continues a vertical merge is part of the cell above.
       cell: th in header rows, td in others (written as themselves:
       xsl:element parses its name's template at every use); padding: the
       margins of its row, which the cell's own (w:tcMar) override. -->
  <xsl:template match="w:tc">
    <xsl:param name="cell" select="'td'"/>
    <xsl:param name="pr" select="/.."/>
    <xsl:param name="cell-widths" select="false()"/>
    <xsl:param name="padding" select="'padding: 0pt 5.4pt; '"/>
    <xsl:choose>
      <xsl:when test="w:tcPr/w:vMerge and not(w:tcPr/w:vMerge/@w:val = 'restart')"/>
      <!-- Most cells have nothing of their own but their text: the row's
           padding is their style, written at once. -->
      <xsl:when test="not($cell-widths or w:tcPr/w:tcMar or w:tcPr/w:gridSpan or w:tcPr/w:vMerge or w:tcPr/w:tcBorders or
                          w:tcPr/w:shd/@w:fill != '' or w:tcPr/w:vAlign[@w:val = 'center' or @w:val = 'bottom'])">
        <xsl:choose>
          <xsl:when test="$cell = 'td'">
            <td style="{substring($padding, 1, string-length($padding) - 2)}"><xsl:apply-templates/></td>
          </xsl:when>
          <xsl:otherwise>
            <th style="{substring($padding, 1, string-length($padding) - 2)}"><xsl:apply-templates/></th>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <!-- The row's margins and no width of the cell's own. -->
      <xsl:when test="not(w:tcPr/w:tcMar) and not($cell-widths)">
        <xsl:call-template name="cell-element">
          <xsl:with-param name="cell" select="$cell"/>
          <xsl:with-param name="sizes" select="$padding"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="sizes">
          <xsl:call-template name="cell-padding">
            <xsl:with-param name="pr" select="$pr"/>
            <xsl:with-param name="cell-widths" select="$cell-widths"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:call-template name="cell-element">
          <xsl:with-param name="cell" select="$cell"/>
          <xsl:with-param name="sizes" select="string($sizes)"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The cell's element, td or th as $cell says, with its attributes and
       content; $sizes its margins and width as CSS. -->
  <xsl:template name="cell-element">
    <xsl:param name="cell"/>
    <xsl:param name="sizes"/>
    <xsl:choose>
      <xsl:when test="$cell = 'td'">
        <td>
          <xsl:call-template name="cell">
            <xsl:with-param name="sizes" select="$sizes"/>
          </xsl:call-template>
        </td>
      </xsl:when>
      <xsl:otherwise>
        <th>
          <xsl:call-template name="cell">
            <xsl:with-param name="sizes" select="$sizes"/>
          </xsl:call-template>
        </th>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A cell's attributes and content, $sizes its padding and width.
       Context: the w:tc. -->
  <xsl:template name="cell">
    <xsl:param name="sizes"/>
    <xsl:variable name="merge" select="w:tcPr/w:vMerge"/>
    <xsl:if test="number(w:tcPr/w:gridSpan/@w:val) &gt; 1">
      <xsl:call-template name="number-attribute">
        <xsl:with-param name="name" select="'colspan'"/>
        <xsl:with-param name="value" select="number(w:tcPr/w:gridSpan/@w:val)"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:choose>
      <xsl:when test="not($merge)"/>
      <xsl:when test="@kavo:rowspan">
        <xsl:attribute name="rowspan"><xsl:value-of select="@kavo:rowspan"/></xsl:attribute>
      </xsl:when>
    </xsl:choose>
    <xsl:variable name="borders" select="w:tcPr/w:tcBorders"/>
    <xsl:choose>
      <!-- Most cells have only their margins: their style is those, written
           without building it first. -->
      <xsl:when test="not($borders) and not(w:tcPr/w:shd/@w:fill != '') and not(w:tcPr/w:vAlign[@w:val = 'center' or @w:val = 'bottom'])">
        <xsl:if test="$sizes != ''">
          <xsl:attribute name="style"><xsl:value-of select="substring($sizes, 1, string-length($sizes) - 2)"/></xsl:attribute>
        </xsl:if>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="css">
          <xsl:variable name="fill" select="string(w:tcPr/w:shd/@w:fill)"/>
          <xsl:if test="$fill != ''">
            <xsl:call-template name="css-colour">
              <xsl:with-param name="property" select="'background-color'"/>
              <xsl:with-param name="value" select="$fill"/>
            </xsl:call-template>
          </xsl:if>
          <!-- top, the row group's, and both, which Word draws at the top of a
               cell too -->
          <xsl:choose>
            <xsl:when test="w:tcPr/w:vAlign/@w:val = 'center'">vertical-align: middle; </xsl:when>
            <xsl:when test="w:tcPr/w:vAlign/@w:val = 'bottom'">vertical-align: bottom; </xsl:when>
          </xsl:choose>
          <xsl:value-of select="$sizes"/>
          <xsl:if test="$borders">
            <xsl:variable name="top-border" select="$borders/w:top"/>
            <xsl:choose>
              <!-- One declaration where the four edges are alike, as in most
                   tables with borders. -->
              <xsl:when test="$borders/w:left[@w:val = $top-border/@w:val and @w:sz = $top-border/@w:sz and @w:color = $top-border/@w:color] and
                              $borders/w:bottom[@w:val = $top-border/@w:val and @w:sz = $top-border/@w:sz and @w:color = $top-border/@w:color] and
                              $borders/w:right[@w:val = $top-border/@w:val and @w:sz = $top-border/@w:sz and @w:color = $top-border/@w:color]">
                <xsl:call-template name="css-border">
                  <xsl:with-param name="side" select="''"/>
                  <xsl:with-param name="border" select="$top-border"/>
                </xsl:call-template>
              </xsl:when>
              <xsl:otherwise>
                <xsl:if test="$top-border[@w:val != 'nil' and @w:val != 'none']">
                  <xsl:call-template name="css-border">
                    <xsl:with-param name="side" select="'top'"/>
                    <xsl:with-param name="border" select="$top-border"/>
                  </xsl:call-template>
                </xsl:if>
                <xsl:if test="$borders/w:right[@w:val != 'nil' and @w:val != 'none']">
                  <xsl:call-template name="css-border">
                    <xsl:with-param name="side" select="'right'"/>
                    <xsl:with-param name="border" select="$borders/w:right"/>
                  </xsl:call-template>
                </xsl:if>
                <xsl:if test="$borders/w:bottom[@w:val != 'nil' and @w:val != 'none']">
                  <xsl:call-template name="css-border">
                    <xsl:with-param name="side" select="'bottom'"/>
                    <xsl:with-param name="border" select="$borders/w:bottom"/>
                  </xsl:call-template>
                </xsl:if>
                <xsl:if test="$borders/w:left[@w:val != 'nil' and @w:val != 'none']">
                  <xsl:call-template name="css-border">
                    <xsl:with-param name="side" select="'left'"/>
                    <xsl:with-param name="border" select="$borders/w:left"/>
                  </xsl:call-template>
                </xsl:if>
              </xsl:otherwise>
            </xsl:choose>
          </xsl:if>
        </xsl:variable>
        <xsl:attribute name="style"><xsl:value-of select="substring($css, 1, string-length($css) - 2)"/></xsl:attribute>
      </xsl:otherwise>
    </xsl:choose>
    <xsl:apply-templates/>
  </xsl:template>


  <!-- ================================================================ -->
  <!-- Images                                                            -->
  <!-- ================================================================ -->

  <!-- A drawing that is a picture becomes <img> at its extent (EMU), floated
       to the side the host made explicit (kavo:float, from its wrapping), with
       the room Word leaves beside it (distL, distR) on that side. A chart or
       a SmartArt diagram without a picture shows its alt text (the host puts
       a chart's cached values in a table after its paragraph); any other
       drawing (a text box, a shape) shows the text inside it. -->
  <xsl:variable name="graphic-chart" select="'http://schemas.openxmlformats.org/drawingml/2006/chart'"/>
  <xsl:variable name="graphic-chartex" select="'http://schemas.microsoft.com/office/drawing/2014/chartex'"/>
  <xsl:variable name="graphic-diagram" select="'http://schemas.openxmlformats.org/drawingml/2006/diagram'"/>
  <xsl:template match="w:drawing">
    <xsl:variable name="frame" select="wp:inline | wp:anchor"/>
    <xsl:variable name="blip" select=".//a:blip[@r:embed or @r:link][1]"/>
    <xsl:variable name="docPr" select="$frame/wp:docPr"/>
    <xsl:variable name="alt" select="string(($docPr/@descr[. != ''] | $docPr/@title[. != ''])[1])"/>
    <xsl:variable name="uri" select="string($frame/a:graphic/a:graphicData/@uri)"/>
    <xsl:choose>
      <xsl:when test="$blip">
        <xsl:call-template name="image">
          <xsl:with-param name="id" select="string(($blip/@r:embed | $blip/@r:link)[1])"/>
          <xsl:with-param name="alt" select="$alt"/>
          <xsl:with-param name="cx" select="number($frame/wp:extent/@cx)"/>
          <xsl:with-param name="cy" select="number($frame/wp:extent/@cy)"/>
          <xsl:with-param name="float" select="string(@kavo:float)"/>
          <xsl:with-param name="room" select="number(wp:anchor/@distL[current()/@kavo:float = 'right'] | wp:anchor/@distR[current()/@kavo:float = 'left'])"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:when test="$uri = $graphic-chart or $uri = $graphic-chartex or $uri = $graphic-diagram">
        <xsl:value-of select="$alt"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:apply-templates/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The picture of a VML shape (older documents, embedded objects' previews),
       at the size of its shape's style, which the host wrote as kavo:cx and
       kavo:cy (EMU). -->
  <xsl:template match="v:imagedata">
    <xsl:call-template name="image">
      <xsl:with-param name="id" select="string(@r:id)"/>
      <xsl:with-param name="alt" select="string((../@alt | @o:title)[1])"/>
      <xsl:with-param name="cx" select="number(@kavo:cx)"/>
      <xsl:with-param name="cy" select="number(@kavo:cy)"/>
    </xsl:call-template>
  </xsl:template>

  <!-- <img> of the picture relationship $id: width and height in CSS pixels
       (9525 EMU each, 96 to the inch) where both are from 1 pixel to 22
       inches, Word's largest picture (the head's CSS keeps it within the
       page's width, its height in proportion); $float left or right as
       float, with $room (EMU) as the margin towards the text. -->
  <xsl:template name="image">
    <xsl:param name="id"/>
    <xsl:param name="alt"/>
    <xsl:param name="cx" select="0"/>
    <xsl:param name="cy" select="0"/>
    <xsl:param name="float"/>
    <xsl:param name="room" select="0"/>
    <xsl:variable name="width" select="round($cx div 9525)"/>
    <xsl:variable name="height" select="round($cy div 9525)"/>
    <xsl:variable name="sized" select="$width &gt; 0 and $height &gt; 0 and $width &lt;= 2112 and $height &lt;= 2112"/>
    <xsl:for-each select="$relationships-part">
      <!-- A picture whose relationship is missing shows its alt text. -->
      <xsl:if test="not(key('relationship', $id))">
        <xsl:value-of select="$alt"/>
      </xsl:if>
      <xsl:for-each select="key('relationship', $id)[1]">
        <xsl:choose>
          <!-- The kavo host names each picture it writes (kavo:file) and leaves the name
               empty for bytes it will not write: the alt text stands in for those. -->
          <xsl:when test="@kavo:file = ''">
            <xsl:value-of select="$alt"/>
          </xsl:when>
          <xsl:otherwise>
            <img alt="{$alt}">
              <xsl:attribute name="src">
                <xsl:choose>
                  <xsl:when test="@TargetMode = 'External'">
                    <xsl:value-of select="@Target"/>
                  </xsl:when>
                  <xsl:when test="@kavo:file">
                    <xsl:value-of select="concat($images, @kavo:file)"/>
                  </xsl:when>
                  <xsl:otherwise>
                    <xsl:value-of select="$images"/>
                    <xsl:call-template name="base-name">
                      <xsl:with-param name="path" select="string(@Target)"/>
                    </xsl:call-template>
                  </xsl:otherwise>
                </xsl:choose>
              </xsl:attribute>
              <xsl:if test="$sized">
                <xsl:call-template name="number-attribute">
                  <xsl:with-param name="name" select="'width'"/>
                  <xsl:with-param name="value" select="$width"/>
                </xsl:call-template>
                <xsl:call-template name="number-attribute">
                  <xsl:with-param name="name" select="'height'"/>
                  <xsl:with-param name="value" select="$height"/>
                </xsl:call-template>
              </xsl:if>
              <xsl:variable name="floats" select="$float = 'left' or $float = 'right'"/>
              <xsl:if test="$floats or $sized">
                <xsl:attribute name="style">
                  <xsl:if test="$floats">
                    <xsl:value-of select="concat('float: ', $float)"/>
                    <xsl:if test="$room &gt; 0 and $room &lt;= 1828800">
                      <xsl:value-of select="concat('; margin-', substring('leftright', 1 + 4 * ($float = 'left'), 4 + ($float = 'left')), ': ')"/>
                      <xsl:call-template name="css-length">
                        <xsl:with-param name="value" select="round($room div 1270) div 10"/>
                        <xsl:with-param name="bare" select="true()"/>
                      </xsl:call-template>
                    </xsl:if>
                  </xsl:if>
                  <!-- The extent's shape (width over height, to a millionth),
                       also once the picture has loaded: the head's height: auto
                       would take the picture's own, where a document stretches it. -->
                  <xsl:if test="$sized">
                    <xsl:value-of select="concat(substring('; ', 1, 2 * $floats), 'aspect-ratio: ', round($width div $height * 1000000) div 1000000)"/>
                  </xsl:if>
                </xsl:attribute>
              </xsl:if>
            </img>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:for-each>
    </xsl:for-each>
  </xsl:template>

  <!-- What follows the last "/" of a path, found by halves: the calls nest
       as deep as the path's length has binary digits. -->
  <xsl:template name="base-name">
    <xsl:param name="path"/>
    <xsl:variable name="half" select="ceiling(string-length($path) div 2)"/>
    <xsl:choose>
      <xsl:when test="not(contains($path, '/'))">
        <xsl:value-of select="$path"/>
      </xsl:when>
      <xsl:when test="$path = '/'"/>
      <xsl:when test="contains(substring($path, $half + 1), '/')">
        <xsl:call-template name="base-name">
          <xsl:with-param name="path" select="substring($path, $half + 1)"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="base-name">
          <xsl:with-param name="path" select="substring($path, 1, $half)"/>
        </xsl:call-template>
        <xsl:value-of select="substring($path, $half + 1)"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The text of a text box sits inside a run: its paragraphs become lines,
       those in its tables too. A text box inside it writes its own, where
       its run is. -->
  <xsl:template match="w:txbxContent">
    <xsl:for-each select=".//w:p[count(ancestor::w:txbxContent[1] | current()) = 1]">
      <xsl:apply-templates select="*"/>
      <xsl:if test="position() != last()"><br/></xsl:if>
    </xsl:for-each>
  </xsl:template>

  <!-- Of the alternatives Word offers, the first choice; the fallback only
       when there is none. -->
  <xsl:template match="mc:AlternateContent">
    <xsl:apply-templates select="(mc:Choice | mc:Fallback)[1]"/>
  </xsl:template>

  <!-- ================================================================ -->
  <!-- Footnotes and endnotes                                            -->
  <!-- ================================================================ -->

  <xsl:template match="w:footnoteReference | w:endnoteReference">
    <xsl:variable name="kind">
      <xsl:choose>
        <xsl:when test="self::w:footnoteReference">fn</xsl:when>
        <xsl:otherwise>en</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="number">
      <xsl:call-template name="note-number">
        <xsl:with-param name="kind" select="$kind"/>
        <xsl:with-param name="n">
          <xsl:choose>
            <xsl:when test="function-available('exsl:node-set')">
              <xsl:variable name="key" select="concat($kind, @w:id)"/>
              <xsl:for-each select="exsl:node-set($note-numbers-tree)">
                <xsl:value-of select="key('note-number', $key)[1]/@number"/>
              </xsl:for-each>
            </xsl:when>
            <xsl:when test="self::w:footnoteReference">
              <xsl:value-of select="count(preceding::w:footnoteReference) + 1"/>
            </xsl:when>
            <xsl:otherwise>
              <xsl:value-of select="count(preceding::w:endnoteReference) + 1"/>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:with-param>
      </xsl:call-template>
    </xsl:variable>
    <!-- A later reference to the same note links to it; the note links back to the first. -->
    <sup><a><xsl:if test="not(@kavo:again)"><xsl:attribute name="id"><xsl:value-of select="concat($kind, 'ref', $number)"/></xsl:attribute></xsl:if><xsl:attribute name="href"><xsl:value-of select="concat('#', $kind, $number)"/></xsl:attribute><xsl:value-of select="$number"/></a></sup>
  </xsl:template>

  <!-- Footnotes count 1, 2, 3; endnotes i, ii, iii, as Word numbers them. -->
  <xsl:template name="note-number">
    <xsl:param name="kind"/>
    <xsl:param name="n"/>
    <xsl:choose>
      <xsl:when test="$kind = 'en'"><xsl:number value="$n" format="i"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$n"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The mark inside a note is written by the note list below. -->
  <xsl:template match="w:footnoteRef | w:endnoteRef | w:separator | w:continuationSeparator"/>

  <!-- The notes, in the order of their references, each linking back. -->
  <xsl:template name="notes">
    <xsl:param name="references"/>
    <xsl:param name="part"/>
    <xsl:param name="kind"/>
    <xsl:if test="$references and ($part/w:footnote or $part/w:endnote)">
      <div>
        <xsl:attribute name="class">
          <xsl:choose>
            <xsl:when test="$kind = 'en'">endnotes</xsl:when>
            <xsl:otherwise>footnotes</xsl:otherwise>
          </xsl:choose>
        </xsl:attribute>
        <xsl:value-of select="$nl"/>
        <hr/>
        <xsl:value-of select="$nl"/>
        <xsl:for-each select="$references">
          <xsl:variable name="id" select="string(@w:id)"/>
          <xsl:variable name="number">
            <xsl:call-template name="note-number">
              <xsl:with-param name="kind" select="$kind"/>
              <xsl:with-param name="n" select="position()"/>
            </xsl:call-template>
          </xsl:variable>
          <xsl:variable name="mark">
            <a id="{$kind}{$number}" href="#{$kind}ref{$number}"><xsl:value-of select="$number"/></a>
          </xsl:variable>
          <div class="note">
            <xsl:for-each select="$part">
             <xsl:for-each select="key('note', $id)[1]">
              <xsl:choose>
                <xsl:when test="*[1]/self::w:p">
                  <xsl:apply-templates select="*[1]">
                    <xsl:with-param name="mark" select="$mark"/>
                  </xsl:apply-templates>
                  <xsl:apply-templates select="*[position() &gt; 1]"/>
                </xsl:when>
                <xsl:otherwise>
                  <p><xsl:copy-of select="$mark"/></p>
                  <xsl:apply-templates/>
                </xsl:otherwise>
              </xsl:choose>
             </xsl:for-each>
            </xsl:for-each>
          </div>
          <xsl:value-of select="$nl"/>
        </xsl:for-each>
      </div>
      <xsl:value-of select="$nl"/>
    </xsl:if>
  </xsl:template>

  <!-- ================================================================ -->
  <!-- Headers, footers and comments                                     -->
  <!-- ================================================================ -->

  <!-- The header or footer of the relationship $id (the host names each
       section's), as a div of that class. Only a part of the package is
       loaded, never an external target. -->
  <xsl:template name="running">
    <xsl:param name="id"/>
    <xsl:param name="class"/>
    <xsl:if test="$id != ''">
      <xsl:variable name="target">
        <xsl:for-each select="$relationships-part">
          <xsl:value-of select="key('relationship', $id)[not(@TargetMode = 'External')][1]/@Target"/>
        </xsl:for-each>
      </xsl:variable>
      <xsl:if test="$id != '' and string($target) != ''">
        <xsl:variable name="part" select="document(string($target), $main)/*[self::w:hdr or self::w:ftr]"/>
        <xsl:if test="normalize-space($part) != ''">
          <div class="{$class}">
            <xsl:value-of select="$nl"/>
            <xsl:apply-templates select="$part/*"/>
          </div>
          <xsl:value-of select="$nl"/>
        </xsl:if>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <!-- A comment's place in the text: its number in brackets, linking to the
       comment at the end of the page. -->
  <xsl:template match="w:commentReference">
    <xsl:variable name="number">
      <xsl:choose>
        <xsl:when test="function-available('exsl:node-set')">
          <xsl:variable name="key" select="concat('cm', @w:id)"/>
          <xsl:for-each select="exsl:node-set($note-numbers-tree)">
            <xsl:value-of select="key('note-number', $key)[1]/@number"/>
          </xsl:for-each>
        </xsl:when>
        <xsl:otherwise>
          <xsl:value-of select="count(preceding::w:commentReference) + 1"/>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="$comments/w:comment">
      <sup><a><xsl:if test="not(@kavo:again)"><xsl:attribute name="id"><xsl:value-of select="concat('cmref', $number)"/></xsl:attribute></xsl:if><xsl:attribute name="href"><xsl:value-of select="concat('#cm', $number)"/></xsl:attribute>[<xsl:value-of select="$number"/>]</a></sup>
    </xsl:if>
  </xsl:template>

  <xsl:template match="w:annotationRef | w:commentRangeStart | w:commentRangeEnd"/>

  <!-- The comments, in the order of their references, each with its author
       and a link back; a reply (the host's kavo:parent) inside the comment it
       answers, after it, in their order; a comment marked done with the class
       done. -->
  <xsl:key name="comment-replies" match="kavo:notes/kavo:cm" use="@kavo:parent"/>

  <xsl:template name="comments">
    <xsl:if test="$comment-references and $comments/w:comment">
      <div class="comments">
        <xsl:value-of select="$nl"/>
        <hr/>
        <xsl:value-of select="$nl"/>
        <xsl:for-each select="$comment-references">
          <xsl:if test="not(@kavo:parent)">
            <xsl:call-template name="comment">
              <xsl:with-param name="number" select="position()"/>
            </xsl:call-template>
            <xsl:value-of select="$nl"/>
          </xsl:if>
        </xsl:for-each>
      </div>
      <xsl:value-of select="$nl"/>
    </xsl:if>
  </xsl:template>

  <!-- One comment (the context: its kavo:cm), numbered, and its replies. -->
  <xsl:template name="comment">
    <xsl:param name="number"/>
    <xsl:variable name="id" select="string(@w:id)"/>
    <xsl:variable name="replies" select="key('comment-replies', $id)"/>
    <div>
      <xsl:attribute name="class">
        <xsl:text>note</xsl:text>
        <xsl:if test="@kavo:parent"> reply</xsl:if>
        <xsl:if test="@kavo:done"> done</xsl:if>
      </xsl:attribute>
      <xsl:for-each select="$comments">
       <xsl:for-each select="key('note', $id)[1]">
        <xsl:variable name="mark">
          <a id="cm{$number}" href="#cmref{$number}">[<xsl:value-of select="$number"/>]</a>
          <xsl:text> </xsl:text>
          <xsl:if test="normalize-space(@w:author) != ''">
            <span class="author"><xsl:value-of select="@w:author"/></span>
            <xsl:text>: </xsl:text>
          </xsl:if>
        </xsl:variable>
        <xsl:choose>
          <xsl:when test="*[1]/self::w:p">
            <xsl:apply-templates select="*[1]">
              <xsl:with-param name="mark" select="$mark"/>
            </xsl:apply-templates>
            <xsl:apply-templates select="*[position() &gt; 1]"/>
          </xsl:when>
          <xsl:otherwise>
            <p><xsl:copy-of select="$mark"/></p>
            <xsl:apply-templates/>
          </xsl:otherwise>
        </xsl:choose>
       </xsl:for-each>
      </xsl:for-each>
      <xsl:for-each select="$replies">
        <xsl:call-template name="comment">
          <xsl:with-param name="number" select="@kavo:number"/>
        </xsl:call-template>
      </xsl:for-each>
    </div>
  </xsl:template>

  <!-- ================================================================ -->
  <!-- Math (Office Math) as MathML Core                                 -->
  <!-- ================================================================ -->

  <!-- An equation is a math element, inline or, in an m:oMathPara, a block
       of its own; its linear text (mode linear) is its alttext, for what
       reads no MathML. Each construct's parts are mrows: a numerator, a
       script, a radicand, a limit, an argument, a cell. -->
  <xsl:template match="m:oMath">
    <xsl:param name="display"/>
    <xsl:variable name="linear"><xsl:apply-templates mode="linear"/></xsl:variable>
    <math alttext="{normalize-space($linear)}">
      <xsl:if test="$display"><xsl:attribute name="display">block</xsl:attribute></xsl:if>
      <mrow><xsl:apply-templates/></mrow>
    </math>
  </xsl:template>

  <xsl:template match="m:oMathPara">
    <xsl:apply-templates select="m:oMath">
      <xsl:with-param name="display" select="true()"/>
    </xsl:apply-templates>
  </xsl:template>

  <xsl:template match="m:accPr | m:argPr | m:barPr | m:borderBoxPr | m:boxPr | m:ctrlPr | m:dPr |
      m:eqArrPr | m:fPr | m:funcPr | m:groupChrPr | m:limLowPr | m:limUppPr | m:mathPr | m:mcPr |
      m:mPr | m:naryPr | m:oMathParaPr | m:phantPr | m:radPr | m:rPr | m:sPrePr | m:sSubPr |
      m:sSubSupPr | m:sSupPr | m:mcs"/>

  <xsl:template match="m:e | m:num | m:den | m:sub | m:sup | m:deg | m:fName | m:lim">
    <mrow><xsl:apply-templates/></mrow>
  </xsl:template>

  <!-- A run: normal text (m:nor) as mtext, else its characters as tokens:
       digits (with their points) as mn, operators and fences as mo, other
       characters as mi, each letter one of its own unless the run is plain
       (m:sty p: a function's name, "sin", is one). Bold and italic as their
       style; plain letters as mathvariant normal, which MathML Core knows. -->
  <xsl:template match="m:r">
    <xsl:variable name="sty" select="m:rPr/m:sty/@m:val"/>
    <xsl:variable name="style">
      <xsl:if test="$sty = 'b' or $sty = 'bi'">font-weight: bold;</xsl:if>
      <xsl:if test="$sty = 'b'"> font-style: normal;</xsl:if>
    </xsl:variable>
    <xsl:variable name="text"><xsl:for-each select="m:t"><xsl:value-of select="."/></xsl:for-each></xsl:variable>
    <xsl:choose>
      <xsl:when test="m:rPr/m:nor">
        <mtext><xsl:value-of select="$text"/></mtext>
      </xsl:when>
      <!-- A long run is text: its characters would be a recursion as deep as they are many. -->
      <xsl:when test="string-length($text) &gt; 200">
        <mtext><xsl:value-of select="$text"/></mtext>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="math-tokens">
          <xsl:with-param name="text" select="$text"/>
          <xsl:with-param name="plain" select="$sty = 'p' or $sty = 'b'"/>
          <xsl:with-param name="style" select="normalize-space($style)"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:variable name="math-digits" select="'0123456789.'"/>
  <xsl:variable name="math-operators"
      select="'+-=&lt;&gt;()[]{}|,;:!/*&#177;&#215;&#247;&#183;&#8722;&#8723;&#8729;&#8727;&#8730;&#8733;&#8734;&#8736;&#8741;&#8743;&#8744;&#8745;&#8746;&#8747;&#8764;&#8771;&#8773;&#8776;&#8800;&#8801;&#8804;&#8805;&#8810;&#8811;&#8834;&#8835;&#8838;&#8839;&#8712;&#8713;&#8715;&#8704;&#8707;&#8706;&#8711;&#8594;&#8592;&#8596;&#8658;&#8656;&#8660;&#8242;&#8243;&#8230;&#8943;&#172;&#10216;&#10217;&#8968;&#8969;&#8970;&#8971;'"/>
  <xsl:variable name="math-letters"
      select="'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>

  <xsl:template name="math-tokens">
    <xsl:param name="text"/>
    <xsl:param name="plain"/>
    <xsl:param name="style"/>
    <xsl:if test="$text != ''">
      <xsl:variable name="c" select="substring($text, 1, 1)"/>
      <xsl:variable name="length">
        <xsl:choose>
          <xsl:when test="contains($math-digits, $c)">
            <xsl:variable name="others" select="translate($text, $math-digits, '')"/>
            <xsl:choose>
              <xsl:when test="$others = ''"><xsl:value-of select="string-length($text)"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="string-length(substring-before($text, substring($others, 1, 1)))"/></xsl:otherwise>
            </xsl:choose>
          </xsl:when>
          <xsl:when test="$plain and contains($math-letters, $c)">
            <xsl:variable name="others" select="translate($text, $math-letters, '')"/>
            <xsl:choose>
              <xsl:when test="$others = ''"><xsl:value-of select="string-length($text)"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="string-length(substring-before($text, substring($others, 1, 1)))"/></xsl:otherwise>
            </xsl:choose>
          </xsl:when>
          <xsl:otherwise>1</xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:variable name="token" select="substring($text, 1, $length)"/>
      <xsl:choose>
        <!-- White space, and the alignment marks of an equation array (&), take no token. -->
        <xsl:when test="$c = ' ' or $c = '&#9;' or $c = '&amp;'"/>
        <xsl:when test="contains($math-digits, $c) and $token != '.'">
          <mn><xsl:if test="$style != ''"><xsl:attribute name="style"><xsl:value-of select="$style"/></xsl:attribute></xsl:if><xsl:value-of select="$token"/></mn>
        </xsl:when>
        <xsl:when test="contains($math-operators, $c) or $token = '.'">
          <mo><xsl:if test="$style != ''"><xsl:attribute name="style"><xsl:value-of select="$style"/></xsl:attribute></xsl:if><xsl:value-of select="$token"/></mo>
        </xsl:when>
        <xsl:otherwise>
          <mi>
            <xsl:if test="$plain and string-length($token) = 1"><xsl:attribute name="mathvariant">normal</xsl:attribute></xsl:if>
            <xsl:if test="$style != ''"><xsl:attribute name="style"><xsl:value-of select="$style"/></xsl:attribute></xsl:if>
            <xsl:value-of select="$token"/>
          </mi>
        </xsl:otherwise>
      </xsl:choose>
      <xsl:call-template name="math-tokens">
        <xsl:with-param name="text" select="substring($text, $length + 1)"/>
        <xsl:with-param name="plain" select="$plain"/>
        <xsl:with-param name="style" select="$style"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- Fractions: a bar (the default), none (m:type noBar), or numerator and
       denominator side by side with a slash (skw, lin). -->
  <xsl:template match="m:f">
    <xsl:variable name="type" select="m:fPr/m:type/@m:val"/>
    <xsl:choose>
      <xsl:when test="$type = 'skw' or $type = 'lin'">
        <mrow><xsl:apply-templates select="m:num"/><mo>/</mo><xsl:apply-templates select="m:den"/></mrow>
      </xsl:when>
      <xsl:otherwise>
        <mfrac>
          <xsl:if test="$type = 'noBar'"><xsl:attribute name="linethickness">0</xsl:attribute></xsl:if>
          <xsl:apply-templates select="m:num"/>
          <xsl:apply-templates select="m:den"/>
        </mfrac>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="m:sSup">
    <msup><xsl:apply-templates select="m:e"/><xsl:apply-templates select="m:sup"/></msup>
  </xsl:template>

  <xsl:template match="m:sSub">
    <msub><xsl:apply-templates select="m:e"/><xsl:apply-templates select="m:sub"/></msub>
  </xsl:template>

  <xsl:template match="m:sSubSup">
    <msubsup><xsl:apply-templates select="m:e"/><xsl:apply-templates select="m:sub"/><xsl:apply-templates select="m:sup"/></msubsup>
  </xsl:template>

  <xsl:template match="m:sPre">
    <mmultiscripts>
      <xsl:apply-templates select="m:e"/>
      <mprescripts/>
      <xsl:apply-templates select="m:sub"/>
      <xsl:apply-templates select="m:sup"/>
    </mmultiscripts>
  </xsl:template>

  <!-- A radical: a square root, or a root of its degree unless that is hidden
       or empty. -->
  <xsl:template match="m:rad">
    <xsl:choose>
      <xsl:when test="normalize-space(m:deg) != '' and not(m:radPr/m:degHide)">
        <mroot><xsl:apply-templates select="m:e"/><xsl:apply-templates select="m:deg"/></mroot>
      </xsl:when>
      <xsl:otherwise>
        <msqrt><xsl:apply-templates select="m:e"/></msqrt>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- An n-ary operator (an integral unless another is named) with its
       limits under and over it (m:limLoc undOvr; the default for sums and
       products) or as scripts (subSup; the default for integrals), either
       hidden as its properties say, then its argument. -->
  <xsl:template match="m:nary">
    <xsl:variable name="pr" select="m:naryPr"/>
    <xsl:variable name="chr">
      <xsl:choose>
        <xsl:when test="$pr/m:chr/@m:val"><xsl:value-of select="$pr/m:chr/@m:val"/></xsl:when>
        <xsl:otherwise>&#8747;</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="under" select="$pr/m:limLoc/@m:val = 'undOvr' or
        (not($pr/m:limLoc) and not(contains('&#8747;&#8748;&#8749;&#8750;&#8751;&#8752;', $chr)))"/>
    <xsl:variable name="sub" select="not($pr/m:subHide) and normalize-space(m:sub) != ''"/>
    <xsl:variable name="sup" select="not($pr/m:supHide) and normalize-space(m:sup) != ''"/>
    <mrow>
      <xsl:variable name="op"><mo largeop="true" movablelimits="false"><xsl:value-of select="$chr"/></mo></xsl:variable>
      <xsl:choose>
        <xsl:when test="$sub and $sup and $under">
          <munderover><xsl:copy-of select="$op"/><xsl:apply-templates select="m:sub"/><xsl:apply-templates select="m:sup"/></munderover>
        </xsl:when>
        <xsl:when test="$sub and $sup">
          <msubsup><xsl:copy-of select="$op"/><xsl:apply-templates select="m:sub"/><xsl:apply-templates select="m:sup"/></msubsup>
        </xsl:when>
        <xsl:when test="$sub and $under">
          <munder><xsl:copy-of select="$op"/><xsl:apply-templates select="m:sub"/></munder>
        </xsl:when>
        <xsl:when test="$sub">
          <msub><xsl:copy-of select="$op"/><xsl:apply-templates select="m:sub"/></msub>
        </xsl:when>
        <xsl:when test="$sup and $under">
          <mover><xsl:copy-of select="$op"/><xsl:apply-templates select="m:sup"/></mover>
        </xsl:when>
        <xsl:when test="$sup">
          <msup><xsl:copy-of select="$op"/><xsl:apply-templates select="m:sup"/></msup>
        </xsl:when>
        <xsl:otherwise><xsl:copy-of select="$op"/></xsl:otherwise>
      </xsl:choose>
      <xsl:apply-templates select="m:e"/>
    </mrow>
  </xsl:template>

  <!-- Delimiters: ( and ) unless others are named (an empty name is none),
       the parts apart by | or the separator named. -->
  <xsl:template match="m:d">
    <xsl:variable name="pr" select="m:dPr"/>
    <xsl:variable name="separator">
      <xsl:choose>
        <xsl:when test="$pr/m:sepChr"><xsl:value-of select="$pr/m:sepChr/@m:val"/></xsl:when>
        <xsl:otherwise>|</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <mrow>
      <xsl:choose>
        <xsl:when test="$pr/m:begChr">
          <xsl:if test="$pr/m:begChr/@m:val != ''"><mo fence="true"><xsl:value-of select="$pr/m:begChr/@m:val"/></mo></xsl:if>
        </xsl:when>
        <xsl:otherwise><mo fence="true">(</mo></xsl:otherwise>
      </xsl:choose>
      <xsl:for-each select="m:e">
        <xsl:if test="position() &gt; 1 and $separator != ''">
          <mo separator="true"><xsl:value-of select="$separator"/></mo>
        </xsl:if>
        <xsl:apply-templates select="."/>
      </xsl:for-each>
      <xsl:choose>
        <xsl:when test="$pr/m:endChr">
          <xsl:if test="$pr/m:endChr/@m:val != ''"><mo fence="true"><xsl:value-of select="$pr/m:endChr/@m:val"/></mo></xsl:if>
        </xsl:when>
        <xsl:otherwise><mo fence="true">)</mo></xsl:otherwise>
      </xsl:choose>
    </mrow>
  </xsl:template>

  <!-- sin x: the function's name applied to its argument. -->
  <xsl:template match="m:func">
    <mrow><xsl:apply-templates select="m:fName"/><mo>&#8289;</mo><xsl:apply-templates select="m:e"/></mrow>
  </xsl:template>

  <!-- An accent over its base: a circumflex unless another is named, the
       combining characters Word names as their spacing forms. -->
  <xsl:template match="m:acc">
    <xsl:variable name="named" select="m:accPr/m:chr/@m:val"/>
    <xsl:variable name="chr">
      <xsl:choose>
        <xsl:when test="not(m:accPr/m:chr) or $named = '&#770;'">^</xsl:when>
        <xsl:when test="$named = '&#771;'">~</xsl:when>
        <xsl:when test="$named = '&#772;' or $named = '&#773;'">&#8254;</xsl:when>
        <xsl:when test="$named = '&#775;'">&#729;</xsl:when>
        <xsl:when test="$named = '&#776;'">&#168;</xsl:when>
        <xsl:when test="$named = '&#769;'">&#180;</xsl:when>
        <xsl:when test="$named = '&#768;'">`</xsl:when>
        <xsl:when test="$named = '&#774;'">&#728;</xsl:when>
        <xsl:when test="$named = '&#780;'">&#711;</xsl:when>
        <xsl:when test="$named = '&#8407;'">&#8594;</xsl:when>
        <xsl:when test="$named = '&#8406;'">&#8592;</xsl:when>
        <xsl:otherwise><xsl:value-of select="$named"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <mover accent="true"><xsl:apply-templates select="m:e"/><mo><xsl:value-of select="$chr"/></mo></mover>
  </xsl:template>

  <!-- A bar under its base (the default) or over it (m:pos top). -->
  <xsl:template match="m:bar">
    <xsl:choose>
      <xsl:when test="m:barPr/m:pos/@m:val = 'top'">
        <mover accent="true"><xsl:apply-templates select="m:e"/><mo>&#8254;</mo></mover>
      </xsl:when>
      <xsl:otherwise>
        <munder accentunder="true"><xsl:apply-templates select="m:e"/><mo>_</mo></munder>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A group character (an under-brace unless another is named) under its
       base, or over it (m:pos top). -->
  <xsl:template match="m:groupChr">
    <xsl:variable name="chr">
      <xsl:choose>
        <xsl:when test="m:groupChrPr/m:chr"><xsl:value-of select="m:groupChrPr/m:chr/@m:val"/></xsl:when>
        <xsl:otherwise>&#9183;</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="m:groupChrPr/m:pos/@m:val = 'top'">
        <mover><xsl:apply-templates select="m:e"/><mo><xsl:value-of select="$chr"/></mo></mover>
      </xsl:when>
      <xsl:otherwise>
        <munder><xsl:apply-templates select="m:e"/><mo><xsl:value-of select="$chr"/></mo></munder>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="m:limLow">
    <munder><xsl:apply-templates select="m:e"/><xsl:apply-templates select="m:lim"/></munder>
  </xsl:template>

  <xsl:template match="m:limUpp">
    <mover><xsl:apply-templates select="m:e"/><xsl:apply-templates select="m:lim"/></mover>
  </xsl:template>

  <!-- A box is its content; a border box has a border (MathML Core has no
       menclose: CSS draws it). A phantom that is not shown keeps its place. -->
  <xsl:template match="m:box">
    <mrow><xsl:apply-templates select="m:e"/></mrow>
  </xsl:template>

  <xsl:template match="m:borderBox">
    <mrow style="border: 1px solid; padding: 0.1em 0.2em"><xsl:apply-templates select="m:e"/></mrow>
  </xsl:template>

  <xsl:template match="m:phant">
    <xsl:choose>
      <xsl:when test="m:phantPr/m:show[@m:val = '0' or @m:val = 'off' or @m:val = 'false']">
        <mphantom><xsl:apply-templates select="m:e"/></mphantom>
      </xsl:when>
      <xsl:otherwise><mrow><xsl:apply-templates select="m:e"/></mrow></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- An equation array, a line a row; a matrix, its rows and cells, each
       column aligned as its m:mcJc says (CSS, as MathML Core has no
       columnalign). -->
  <xsl:template match="m:eqArr">
    <mtable>
      <xsl:for-each select="m:e">
        <mtr><mtd><xsl:apply-templates select="."/></mtd></mtr>
      </xsl:for-each>
    </mtable>
  </xsl:template>

  <xsl:template match="m:m">
    <xsl:variable name="columns" select="m:mPr/m:mcs/m:mc"/>
    <mtable>
      <xsl:for-each select="m:mr">
        <mtr>
          <xsl:for-each select="m:e">
            <xsl:variable name="column" select="count(preceding-sibling::m:e) + 1"/>
            <xsl:variable name="jc" select="$columns[$column]/m:mcPr/m:mcJc/@m:val"/>
            <mtd>
              <xsl:if test="$jc = 'left' or $jc = 'right'">
                <xsl:attribute name="style"><xsl:value-of select="concat('text-align: ', $jc)"/></xsl:attribute>
              </xsl:if>
              <xsl:apply-templates select="."/>
            </mtd>
          </xsl:for-each>
        </mtr>
      </xsl:for-each>
    </mtable>
  </xsl:template>

  <!-- ================================================================ -->
  <!-- Math as linear text, for the alttext of its MathML              -->
  <!-- ================================================================ -->

  <!-- Each construct keeps its parts apart, so that a numerator never runs
       into its denominator: fractions as (a)/(b), scripts as ^(...) and
       _(...), radicals as √(x) after their degree, n-ary operators with their
       limits, delimiters with their characters. -->
  <!-- Properties of math objects hold no text: Office Math's property
       elements by name (a pattern with a predicate, m:*[...], has libxslt
       count each element's place among its siblings, which grows with their
       number). -->
  <xsl:template match="m:accPr | m:argPr | m:barPr | m:borderBoxPr | m:boxPr | m:ctrlPr | m:dPr |
      m:eqArrPr | m:fPr | m:funcPr | m:groupChrPr | m:limLowPr | m:limUppPr | m:mathPr | m:mcPr |
      m:mPr | m:naryPr | m:oMathParaPr | m:phantPr | m:radPr | m:rPr | m:sPrePr | m:sSubPr |
      m:sSubSupPr | m:sSupPr | m:mcs" mode="linear"/>

  <xsl:template match="m:t" mode="linear">
    <xsl:value-of select="."/>
  </xsl:template>

  <xsl:template match="m:f" mode="linear">
    <xsl:text>(</xsl:text>
    <xsl:apply-templates mode="linear" select="m:num"/>
    <xsl:text>)/(</xsl:text>
    <xsl:apply-templates mode="linear" select="m:den"/>
    <xsl:text>)</xsl:text>
  </xsl:template>

  <xsl:template match="m:sSup" mode="linear">
    <xsl:apply-templates mode="linear" select="m:e"/>
    <xsl:text>^(</xsl:text><xsl:apply-templates mode="linear" select="m:sup"/><xsl:text>)</xsl:text>
  </xsl:template>

  <xsl:template match="m:sSub" mode="linear">
    <xsl:apply-templates mode="linear" select="m:e"/>
    <xsl:text>_(</xsl:text><xsl:apply-templates mode="linear" select="m:sub"/><xsl:text>)</xsl:text>
  </xsl:template>

  <xsl:template match="m:sSubSup" mode="linear">
    <xsl:apply-templates mode="linear" select="m:e"/>
    <xsl:text>_(</xsl:text><xsl:apply-templates mode="linear" select="m:sub"/><xsl:text>)</xsl:text>
    <xsl:text>^(</xsl:text><xsl:apply-templates mode="linear" select="m:sup"/><xsl:text>)</xsl:text>
  </xsl:template>

  <xsl:template match="m:sPre" mode="linear">
    <xsl:text>_(</xsl:text><xsl:apply-templates mode="linear" select="m:sub"/><xsl:text>)</xsl:text>
    <xsl:text>^(</xsl:text><xsl:apply-templates mode="linear" select="m:sup"/><xsl:text>)</xsl:text>
    <xsl:apply-templates mode="linear" select="m:e"/>
  </xsl:template>

  <xsl:template match="m:rad" mode="linear">
    <xsl:if test="normalize-space(m:deg) != '' and not(m:radPr/m:degHide)">
      <xsl:text>^(</xsl:text><xsl:apply-templates mode="linear" select="m:deg"/><xsl:text>)</xsl:text>
    </xsl:if>
    <xsl:text>&#8730;(</xsl:text>
    <xsl:apply-templates mode="linear" select="m:e"/>
    <xsl:text>)</xsl:text>
  </xsl:template>

  <!-- An integral unless the operator is named; its limits as scripts. -->
  <xsl:template match="m:nary" mode="linear">
    <xsl:choose>
      <xsl:when test="m:naryPr/m:chr/@m:val">
        <xsl:value-of select="m:naryPr/m:chr/@m:val"/>
      </xsl:when>
      <xsl:otherwise>&#8747;</xsl:otherwise>
    </xsl:choose>
    <xsl:if test="normalize-space(m:sub) != ''">
      <xsl:text>_(</xsl:text><xsl:apply-templates mode="linear" select="m:sub"/><xsl:text>)</xsl:text>
    </xsl:if>
    <xsl:if test="normalize-space(m:sup) != ''">
      <xsl:text>^(</xsl:text><xsl:apply-templates mode="linear" select="m:sup"/><xsl:text>)</xsl:text>
    </xsl:if>
    <xsl:text> </xsl:text>
    <xsl:apply-templates mode="linear" select="m:e"/>
  </xsl:template>

  <!-- Delimiters: ( and ) unless others are named (an empty name is none),
       the parts apart by | or the separator named. -->
  <xsl:template match="m:d" mode="linear">
    <xsl:variable name="pr" select="m:dPr"/>
    <xsl:choose>
      <xsl:when test="$pr/m:begChr"><xsl:value-of select="$pr/m:begChr/@m:val"/></xsl:when>
      <xsl:otherwise>(</xsl:otherwise>
    </xsl:choose>
    <!-- Looked up once: a delimiter's properties may be long, its elements many. -->
    <xsl:variable name="separator">
      <xsl:choose>
        <xsl:when test="$pr/m:sepChr"><xsl:value-of select="$pr/m:sepChr/@m:val"/></xsl:when>
        <xsl:otherwise>|</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:for-each select="m:e">
      <xsl:if test="position() &gt; 1">
        <xsl:value-of select="$separator"/>
      </xsl:if>
      <xsl:apply-templates mode="linear" select="."/>
    </xsl:for-each>
    <xsl:choose>
      <xsl:when test="$pr/m:endChr"><xsl:value-of select="$pr/m:endChr/@m:val"/></xsl:when>
      <xsl:otherwise>)</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- sin x: the function's name apart from its argument. -->
  <xsl:template match="m:func" mode="linear">
    <xsl:apply-templates mode="linear" select="m:fName"/>
    <xsl:text>&#8201;</xsl:text>
    <xsl:apply-templates mode="linear" select="m:e"/>
  </xsl:template>

  <!-- An accent over its base: the combining character after it (a
       circumflex unless another is named). -->
  <xsl:template match="m:acc" mode="linear">
    <xsl:apply-templates mode="linear" select="m:e"/>
    <xsl:choose>
      <xsl:when test="m:accPr/m:chr/@m:val"><xsl:value-of select="m:accPr/m:chr/@m:val"/></xsl:when>
      <xsl:otherwise>&#770;</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="m:bar" mode="linear">
    <xsl:apply-templates mode="linear" select="m:e"/><xsl:text>&#773;</xsl:text>
  </xsl:template>

  <xsl:template match="m:limLow" mode="linear">
    <xsl:apply-templates mode="linear" select="m:e"/>
    <xsl:text>_(</xsl:text><xsl:apply-templates mode="linear" select="m:lim"/><xsl:text>)</xsl:text>
  </xsl:template>

  <xsl:template match="m:limUpp" mode="linear">
    <xsl:apply-templates mode="linear" select="m:e"/>
    <xsl:text>^(</xsl:text><xsl:apply-templates mode="linear" select="m:lim"/><xsl:text>)</xsl:text>
  </xsl:template>

  <!-- An equation array line by line; a matrix as [a, b; c, d]. -->
  <xsl:template match="m:eqArr" mode="linear">
    <xsl:for-each select="m:e">
      <xsl:if test="position() &gt; 1"><xsl:text>; </xsl:text></xsl:if>
      <xsl:apply-templates mode="linear" select="."/>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="m:m" mode="linear">
    <xsl:text>[</xsl:text>
    <xsl:for-each select="m:mr">
      <xsl:if test="position() &gt; 1">; </xsl:if>
      <xsl:for-each select="m:e">
        <xsl:if test="position() &gt; 1">, </xsl:if>
        <xsl:apply-templates mode="linear" select="."/>
      </xsl:for-each>
    </xsl:for-each>
    <xsl:text>]</xsl:text>
  </xsl:template>

  <xsl:template match="*" mode="linear">
    <xsl:apply-templates mode="linear"/>
  </xsl:template>

  <!-- Everything else, in any namespace: keep going, so the text inside is
       not lost. The built-in rule copies text nodes. -->
  <xsl:template match="*">
    <xsl:apply-templates/>
  </xsl:template>

</xsl:stylesheet>
