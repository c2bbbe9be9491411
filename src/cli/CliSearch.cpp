// The tool's search: the messages of one or more areas that match a sender, a recipient, a
// subject and a text.
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliAreas.h"
#include "cli/CliCommands.h"
#include "cli/CliSupport.h"
#include "config/Config.h"
#include "model/Area.h"
#include "model/Errors.h"
#include "model/Message.h"
#include "model/MessageBase.h"
#include "model/MessageSearch.h"

namespace cli {

namespace {

// Walks the tree depth first, so areas come out in tree order, with a folder's content at the
// folder's place. The pointers are borrowed from the tree, and a node without an area is passed
// over.
void CollectTreeAreas(const AreaNodeList& tree, std::vector<Area*>& out) {
    for (const auto& node : tree) {
        if (node->IsFolder)
            CollectTreeAreas(node->Children, out);
        else if (node->Echo != nullptr)
            out.push_back(node->Echo);
    }
}

} // namespace

// Works on Areas and CurrentUser as the caller has loaded them. Words and pattern are checked
// before anything is printed; then the areas are searched one after another and each hit is
// written as it is found. The result is 2 when an area asked for by name could not be read, even
// if others gave hits, and 0 otherwise, also when nothing matched.
int CmdSearch(const std::vector<std::string>& words) {
    // --area may be given several times; the argument parser keeps one value a name.
    std::vector<std::string> areaNames;
    std::vector<std::string> rest;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--area") {
            if (i + 1 >= words.size())
                throw ECliUsage("option --area needs a value");
            areaNames.push_back(words[++i]);
        } else {
            rest.push_back(words[i]);
        }
    }
    CliArgs args(rest, {"--from", "--to", "--subject", "--text"}, {"--regex", "--json"});
    args.AtMost(0);
    SearchQuery query;
    query.From = ToCore(args.Value("--from").value_or(""));
    query.To = ToCore(args.Value("--to").value_or(""));
    query.Subject = ToCore(args.Value("--subject").value_or(""));
    query.Text = ToCore(args.Value("--text").value_or(""));
    query.Regex = args.Flag("--regex");
    if (query.Empty())
        throw ECliUsage("nothing to search for: give --from, --to, --subject or --text");
    // Built before the areas are resolved, so a query the matcher refuses ends as a usage error
    // with no output begun.
    std::unique_ptr<MessageMatcher> matcher;
    try {
        matcher = std::make_unique<MessageMatcher>(query);
    } catch (const EConvertError& e) {
        throw ECliUsage(e.what());
    }

    std::vector<CliArea> areas;
    for (const std::string& name : areaNames)
        areas.push_back(ResolveArea(name));
    if (areaNames.empty()) {
        std::vector<Area*> all;
        if (CurrentUser != nullptr)
            CollectTreeAreas(CurrentUser->AreaTree, all);
        // Without a current user, or with a tree that holds no areas, the search covers every
        // configured area instead.
        if (all.empty())
            for (const auto& a : Areas)
                all.push_back(a.get());
        for (Area* a : all) {
            CliArea area;
            // Owned stays empty because Areas keeps the object; this also makes Label give the
            // area's name rather than its path.
            area.Echo = a;
            areas.push_back(std::move(area));
        }
    }

    const bool json = args.Flag("--json");
    bool failed = false;
    bool first = true;
    if (json)
        std::cout << "[";
    for (CliArea& area : areas) {
        MessageBase* base = nullptr;
        try {
            base = &area.Base();
        } catch (const ECliFailure& e) {
            // A base the tosser has not made yet holds nothing to find.
            if (!areaNames.empty() || area.Owned) {
                std::cerr << "runel-cli: " << e.what() << "\n";
                failed = true;
            }
            continue;
        }
        const std::string label = area.Label();
        SearchProgress report;
        report.OnHit = [&](int index, Message& m) {
            try {
                m.LoadForListing();
            } catch (const std::exception&) {
                // The header matched; the addresses stay as the header gave them.
            }
            if (json) {
                JsonObject o;
                o.Add("area", label);
                const std::string fields = MessageHeaderJson(index + 1, m).Str();
                std::string head = o.Str();
                // Two JSON objects are joined by dropping the closing brace of the first and the
                // opening brace of the second: {"area":"X"} and {"k":1} become {"area":"X","k":1}.
                // The header object must therefore hold at least one field, or a comma would stand
                // before the brace.
                head.pop_back();
                std::cout << (first ? "" : ",") << head << "," << fields.substr(1);
            } else {
                std::cout << TsvLine({label, std::to_string(index + 1), m.FromName,
                                      m.Subject, DateText(m.DateWritten)});
            }
            // Shared by the hits of all areas, so the comma is also right between the last hit of
            // one area and the first of the next.
            first = false;
            m.ReleaseText();
        };
        SearchBase(*base, *matcher, report);
    }
    // Reached after unreadable areas too, so the array is closed even when the result is 2.
    if (json)
        std::cout << "]\n";
    return failed ? 2 : 0;
}

} // namespace cli
