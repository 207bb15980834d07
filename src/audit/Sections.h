// The page's sections, each writer giving its section's HTML from what the finders found;
// every text from the user's files is escaped where it is written.
#pragma once

#include "audit/Audit.h"
#include "audit/Findings.h"

#include <string>

namespace tesselo {

struct PageParts {
    const AuditJob& job;
    const AuditFindings& found;
    const CanvasFor& canvasFor;
    const PngEncoder& encode;

    // "3 Dress" with names, "3" without; escaped.
    std::string className(std::uint32_t label) const;
};

// `<a download="NAME" href="data:text/csv;base64,...">`.
std::string csvLink(const std::string& name, const std::string& csv);

// A word for a shell: quoted when it holds anything but letters, digits and -_./=:,+.
std::string shellWord(const std::string& word);

std::string filesSection(const PageParts& parts);
Result<std::string> classesSection(const PageParts& parts);
Result<std::string> looksSection(const PageParts& parts);
Result<std::string> oddSection(const PageParts& parts);
Result<std::string> pairsSection(const PageParts& parts);
Result<std::string> labelsSection(const PageParts& parts);
std::string fixSection(const PageParts& parts);

}  // namespace tesselo
