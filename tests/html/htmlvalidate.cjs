// html-validate's configuration for the converter's pages (tests/html/validate_pages.sh copies
// it beside them as .htmlvalidate.cjs): the standard preset, every rule of it on.
//
// Until the tables are written with CSS alone, the attributes the Tables section of the style
// sheet and wvhtml.xml's <table> still write (cellspacing and cellpadding on the table,
// bgcolor and valign on a cell) are let through here by name, and no other attribute that
// no-deprecated-attr checks: take each out with the markup that writes it.
module.exports = {
    root: true,
    extends: ["html-validate:standard"],
    elements: [
        "html5",
        {
            table: { attributes: { cellspacing: { deprecated: false }, cellpadding: { deprecated: false } } },
            td: { attributes: { bgcolor: { deprecated: false }, valign: { deprecated: false } } },
            th: { attributes: { bgcolor: { deprecated: false }, valign: { deprecated: false } } },
        },
    ],
};
