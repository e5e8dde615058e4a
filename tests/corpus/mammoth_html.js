// mammoth's HTML for one DOCX file, for the corpus report:
//   node mammoth_html.js MAMMOTH_MODULE_DIR IN.docx OUT.html
// Exits 1 with the error's first line when mammoth cannot read the file.
const fs = require("fs");
const [moduleDir, input, output] = process.argv.slice(2);
const mammoth = require(moduleDir);
mammoth.convertToHtml({ path: input }).then(
    (result) => fs.writeFileSync(output, result.value),
    (error) => {
        console.error(String(error && error.message || error).split("\n")[0]);
        process.exit(1);
    });
