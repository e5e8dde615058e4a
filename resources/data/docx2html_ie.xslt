<?xml version="1.0" encoding="UTF-8"?>
<!--
  docx2html_ie.xslt: the main part of a DOCX package (word/document.xml) to
  one HTML 4.01 Transitional page that old browsers render: no script, CSS 2
  only, presentational inline tags.

  Input    word/document.xml, WordprocessingML.
  Settings wvhtml.xml, loaded with document('wvhtml.xml') and so resolved
           next to this file; see that file for what it holds. Without it the
           page still comes out, with plain <p> paragraphs and an empty head.
  Param    title   text for <title>; when empty the title in wvhtml.xml is used.

  Handled so far: paragraphs (mapped to HTML elements by their style id),
  runs with bold, italic and underline, text, line breaks and tabs, in body
  order. Bold, italic and underline are written as <b>, <i> and <u>, nested in
  that order: Word's run formatting says how text looks, not what it means,
  so the presentational tags fit it better than <strong> and <em>.

  Anything not handled yet is walked through, so its text still reaches the
  page: tables come out as their cell paragraphs, hyperlinks and content
  controls as their text. Left out on purpose: property elements (w:pPr,
  w:rPr, w:sectPr), field instructions and deleted text.

  Text is always written escaped; nothing here disables output escaping.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"
    exclude-result-prefixes="w">

  <!-- indent="no": the HTML serialiser would otherwise put line breaks
       between inline tags inside headings, which shows as extra spaces.
       Line breaks between blocks are written by hand below. -->
  <xsl:output method="html" version="4.01" encoding="UTF-8" indent="no"
      doctype-public="-//W3C//DTD HTML 4.01 Transitional//EN"
      doctype-system="http://www.w3.org/TR/html4/loose.dtd"/>

  <!-- Indentation between elements is not text. Only w:t carries text in a
       document, and there a run of spaces matters even without
       xml:space="preserve". -->
  <xsl:strip-space elements="*"/>
  <xsl:preserve-space elements="w:t"/>

  <xsl:param name="title" select="''"/>

  <xsl:variable name="config" select="document('wvhtml.xml')/wvhtml"/>
  <xsl:variable name="styles" select="$config/styles"/>
  <xsl:variable name="page" select="$config/page"/>
  <xsl:variable name="tab" select="$config/tab"/>

  <xsl:variable name="default-element">
    <xsl:choose>
      <xsl:when test="string($styles/@default) != ''">
        <xsl:value-of select="$styles/@default"/>
      </xsl:when>
      <xsl:otherwise>p</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <xsl:variable name="page-title">
    <xsl:choose>
      <xsl:when test="string($title) != ''">
        <xsl:value-of select="$title"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="$page/head/title"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <xsl:variable name="nl" select="'&#10;'"/>

  <!-- The page. -->
  <xsl:template match="/">
    <html>
      <xsl:if test="string($page/@lang) != ''">
        <xsl:attribute name="lang">
          <xsl:value-of select="$page/@lang"/>
        </xsl:attribute>
      </xsl:if>
      <xsl:value-of select="$nl"/>
      <head>
        <xsl:for-each select="$page/head/*">
          <xsl:value-of select="$nl"/>
          <xsl:choose>
            <xsl:when test="self::title">
              <title><xsl:value-of select="$page-title"/></title>
            </xsl:when>
            <xsl:otherwise>
              <xsl:copy-of select="."/>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:for-each>
        <xsl:if test="not($page/head/title)">
          <xsl:value-of select="$nl"/>
          <title><xsl:value-of select="$page-title"/></title>
        </xsl:if>
        <xsl:value-of select="$nl"/>
      </head>
      <xsl:value-of select="$nl"/>
      <body>
        <xsl:value-of select="$nl"/>
        <xsl:apply-templates/>
      </body>
      <xsl:value-of select="$nl"/>
    </html>
  </xsl:template>

  <!-- Only the body is content; w:background and the like are not. -->
  <xsl:template match="w:document">
    <xsl:apply-templates select="w:body"/>
  </xsl:template>

  <!-- Properties and section settings: nothing to show. w:pPr holds tab
       stops as w:tab too, which must not turn into tabs. -->
  <xsl:template match="w:pPr | w:rPr | w:sectPr"/>

  <!-- Field instructions are not text; the field's result runs are. Deleted
       text (tracked changes) is not in the document any more. -->
  <xsl:template match="w:instrText | w:delInstrText | w:del | w:moveFrom | w:delText"/>

  <!-- A paragraph: the element its style id maps to in wvhtml.xml. -->
  <xsl:template match="w:p">
    <xsl:variable name="style-id" select="string(w:pPr/w:pStyle/@w:val)"/>
    <xsl:variable name="map" select="$styles/style[@id = $style-id][1]"/>
    <xsl:variable name="element">
      <xsl:choose>
        <xsl:when test="string($map/@element) != ''">
          <xsl:value-of select="$map/@element"/>
        </xsl:when>
        <xsl:otherwise>
          <xsl:value-of select="$default-element"/>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="content">
      <xsl:apply-templates/>
    </xsl:variable>
    <xsl:element name="{$element}">
      <xsl:if test="string($map/@class) != ''">
        <xsl:attribute name="class">
          <xsl:value-of select="$map/@class"/>
        </xsl:attribute>
      </xsl:if>
      <xsl:copy-of select="$content"/>
      <!-- Word shows an empty paragraph as an empty line; an empty HTML
           block has no height at all. -->
      <xsl:if test="normalize-space($content) = '' and not(.//w:br | .//w:cr)">
        <xsl:text>&#160;</xsl:text>
      </xsl:if>
    </xsl:element>
    <xsl:value-of select="$nl"/>
  </xsl:template>

  <!-- A run: its content inside <b>, <i>, <u> as its properties say. A
       toggle such as <w:b w:val="0"/> switches the property off; an
       underline of "none" is no underline. -->
  <xsl:template match="w:r">
    <xsl:variable name="content">
      <xsl:apply-templates/>
    </xsl:variable>
    <xsl:if test="string($content) != '' or w:br or w:cr">
      <xsl:call-template name="format-run">
        <xsl:with-param name="bold" select="boolean(w:rPr/w:b[not(@w:val = '0' or @w:val = 'false' or @w:val = 'off')])"/>
        <xsl:with-param name="italic" select="boolean(w:rPr/w:i[not(@w:val = '0' or @w:val = 'false' or @w:val = 'off')])"/>
        <xsl:with-param name="underline" select="boolean(w:rPr/w:u[not(@w:val = 'none')])"/>
        <xsl:with-param name="content" select="$content"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- Wraps content in the tags for the properties that are on, outermost
       first: <b><i><u>...</u></i></b>. -->
  <xsl:template name="format-run">
    <xsl:param name="bold" select="false()"/>
    <xsl:param name="italic" select="false()"/>
    <xsl:param name="underline" select="false()"/>
    <xsl:param name="content"/>
    <xsl:choose>
      <xsl:when test="$bold">
        <b>
          <xsl:call-template name="format-run">
            <xsl:with-param name="italic" select="$italic"/>
            <xsl:with-param name="underline" select="$underline"/>
            <xsl:with-param name="content" select="$content"/>
          </xsl:call-template>
        </b>
      </xsl:when>
      <xsl:when test="$italic">
        <i>
          <xsl:call-template name="format-run">
            <xsl:with-param name="underline" select="$underline"/>
            <xsl:with-param name="content" select="$content"/>
          </xsl:call-template>
        </i>
      </xsl:when>
      <xsl:when test="$underline">
        <u><xsl:copy-of select="$content"/></u>
      </xsl:when>
      <xsl:otherwise>
        <xsl:copy-of select="$content"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="w:t">
    <xsl:value-of select="."/>
  </xsl:template>

  <!-- w:cr is a carriage return inside a run; it breaks the line like w:br.
       Page and column breaks have no place on a screen page and become line
       breaks too. -->
  <xsl:template match="w:br | w:cr">
    <br/>
  </xsl:template>

  <xsl:template match="w:tab">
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

  <!-- Everything else, in any namespace: keep going, so the text inside is
       not lost. The built-in rule copies text nodes. -->
  <xsl:template match="*">
    <xsl:apply-templates/>
  </xsl:template>

</xsl:stylesheet>
