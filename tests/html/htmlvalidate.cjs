// html-validate's configuration for the converter's pages (tests/html/validate_pages.sh copies
// it beside them as .htmlvalidate.cjs): the standard preset, every rule of it on.
module.exports = {
    root: true,
    extends: ["html-validate:standard"],
    elements: ["html5"],
};
