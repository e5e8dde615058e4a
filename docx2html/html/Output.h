// The files one conversion writes, and nothing else: the page under a temporary name and the
// pictures in a fresh temporary folder, both beside the page, each created new (O_EXCL, so a
// planted symlink is never followed) and moved into place only when the page is complete.
// Until then, a failure, the destructor, or SIGINT, SIGTERM or SIGHUP removes what this
// object created, and only that; the signal is then raised again (StopCleanup, Signals.h).
// An existing page of that name is replaced only when it is a regular file: a symlink, a
// device, a FIFO or a folder in its place is refused, and never written through.
#ifndef KAVO_DOCX2HTML_OUTPUT_H
#define KAVO_DOCX2HTML_OUTPUT_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "docx2html/html/Signals.h"

namespace docx2html {

// The page as HTML5 into `buffer`: <!DOCTYPE html>, which libxslt's html output method has no
// form for, then the transform's result as libxml2's HTML serialiser writes it, its UTF-8 as
// it stands (the buffer has no encoder). Not xsltSaveResultTo: that first adds a
// <meta http-equiv="Content-Type"> to the head, beside the style sheet's own <meta charset>.
// Returns -1 when a write failed, else 0. A fragment (html/Fragment.h) is its element alone.
int savePage(xmlOutputBufferPtr buffer, xmlDocPtr page, bool fragment = false);

// What a conversion of `page` (pictures in `folder`) that was killed outright (SIGKILL, a
// crash) leaves behind, taken away: its temporary page (page.tmp-XXXXXXXXXXXX), its
// temporary picture folder (folder.tmp-XXXXXX) with the pictures in it, and an earlier
// picture folder set aside while the new one moved in (folder.old-XXXXXXXXXXXX), which is
// put back when no folder took its place. Only names of exactly those shapes are touched.
void removeLeftovers(const std::string& page, const std::string& folder);

// A complete conversion's files still under their temporary names, for another process to
// move into place: the folder mode's parent, once the worker that wrote them has reported.
struct FinishedFiles {
    std::string temporaryPage;    // page.tmp-XXXXXXXXXXXX
    std::string temporaryFolder;  // folder.tmp-XXXXXX; empty without pictures
};

// Moves `files`, finished for `page` with its pictures in `folder`, into place as
// Output::commit() does, after the same checks. Names not of the temporary shapes of `page`
// and `folder` are refused. Throws Error; the caller then takes away what is left
// (removeLeftovers).
void putInPlace(const std::string& page, const std::string& folder, const FinishedFiles& files);

class Output {
public:
    // Checks the page's name against the input: an existing page that is not a regular file
    // (a symlink, a device, a FIFO, a folder), or that is the input itself, is refused with
    // Error. The page "-" is standard output, and the page "" one the caller keeps in memory:
    // no page file then, and pictures only when a folder is named for them. A stream page
    // (isStreamPage) is written as standard output is, unless `streams` is false: a page
    // handed over to be moved into place (handOver()) is a file, and a stream is refused.
    Output(const std::string& input, const std::string& page, const std::string& folder, bool streams = true);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Checks, before anything is written, that the picture folder can be replaced: absent, or
    // a folder holding only pictures this converter names (an earlier conversion's).
    void checkFolder() const;

    // The temporary page, opened with kaopen for writing; closed by the caller. Standard
    // output for the page "-", the stream itself for a stream page, null for the page "".
    // A FIFO that no process reads yet is waited for, `inTime` asked every 10 ms (it
    // throws to give up): opening it outright would wait without end.
    FILE* openPage(const std::function<void()>& inTime = {});

    // Writes one picture into the temporary folder (made on the first call).
    void addImage(const std::string& name, const std::string& bytes);

    // Moves the pictures into place, replacing an earlier conversion's folder, then renames
    // the page over its final name. After this nothing is removed.
    void commit();

    // Whether the page is no file of this object's: standard output, or memory.
    bool pageElsewhere() const { return m_elsewhere; }

    // Leaves the complete page and its pictures under their temporary names for the caller
    // to move into place (putInPlace): from here this object removes nothing, and neither
    // does a stop signal.
    FinishedFiles handOver();

private:
    std::string m_page;
    std::string m_folder;
    std::string m_temporaryPage;
    std::string m_temporaryFolder;
    std::vector<std::string> m_images;  // in the temporary folder
    bool m_committed = false;
    bool m_elsewhere = false;  // the page "-" or ""
    StopCleanup m_cleanup;  // what a stop signal removes; made once the page's name is checked
};

// Whether the page `page` is written to as a stream, as standard output is ("-"): a FIFO or a
// character device, itself or at the end of its symlinks (/dev/null, a named pipe), which is
// opened and written, never replaced; or the very file of the process's standard output
// (/dev/stdout, /proc/self/fd/1 with the output redirected to a file), which is standard
// output itself.
bool isStreamPage(const std::string& page);

// Whether `name` is one this converter gives a picture ("image12.png"); only such files are
// ever replaced in an existing picture folder.
bool isOwnImageName(const std::string& name);

}  // namespace docx2html

#endif
