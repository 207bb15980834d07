// The audit in words on standard output: each check's count and verdict, and the page.
#include "audit/Audit.h"

namespace tesselo {
namespace {

// A count of zero reads as a pass and anything above it as found, so 3 label suspects give "label
// suspects: 3 (found)".
std::string line(const std::string& check, std::uint64_t count) {
    return check + ": " + std::to_string(count) + (count == 0 ? " (pass)\n" : " (found)\n");
}

}  // namespace

std::string auditSummary(const AuditJob& job, const AuditFindings& f) {
    std::string text = line("odd images in IMAGES", f.odd.found.flagged) +
                       line("duplicate pairs within IMAGES", f.dups.pairs);
    if (f.withOther)
        text += line("odd images in OTHER", f.oddOther.found.flagged) +
                line("duplicate pairs within OTHER", f.dupsOther.pairs) +
                line("leaks (pairs between IMAGES and OTHER)", f.leaks.pairs);
    // The votes are present when labels were given and at least one neighbour could vote.
    // Otherwise the line is left out, so an unchecked set doesn't read as "0 (pass)".
    if (f.votes) text += line("label suspects", f.votes->suspects.size());
    // Set when the default number of neighbours was lowered or the vote dropped, so it can follow
    // the suspects line or stand without it.
    if (!f.voteNote.empty()) text += "the vote: " + f.voteNote + "\n";
    return text + "page written to " + job.page + " (" + std::to_string(f.pageBytes) + " bytes)\n";
}

}  // namespace tesselo
