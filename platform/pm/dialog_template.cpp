// Parsing the text of dialog templates, line by line; anything unexpected is an error, never a
// guess.
#include "dialog_template.h"

#include <charconv>
#include <map>

namespace platform::pm {
namespace {

// Turns the text of a module's dialog templates into one DialogTemplate. Parser::run goes through
// the text line by line: tokenize splits a line, common reads the id, geometry and text that both
// line kinds share, and flags or controlFlags look up the remaining words in the name tables.
// Reading goes on to the end even after the wanted dialog is found, so a damaged line in any block
// makes the whole lookup fail. The tables are built on first use and then shared.
const std::map<std::string_view, ULONG>& styleNames() {
    // LS_SINGLESEL stands for 0: the word is accepted in a template but adds no bit to the style.
    static const std::map<std::string_view, ULONG> names = {
        {"WS_VISIBLE", WS_VISIBLE},
        {"WS_DISABLED", WS_DISABLED},
        {"WS_TABSTOP", WS_TABSTOP},
        {"WS_GROUP", WS_GROUP},
        {"SS_TEXT", SS_TEXT},
        {"DT_LEFT", DT_LEFT},
        {"DT_CENTER", DT_CENTER},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON},
        {"BS_DEFAULT", BS_DEFAULT},
        {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
        {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
        {"LS_SINGLESEL", 0},
        {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
        {"SPBS_NUMERICONLY", SPBS_NUMERICONLY},
        {"SPBS_JUSTRIGHT", SPBS_JUSTRIGHT},
        {"SPBS_FASTSPIN", SPBS_FASTSPIN},
    };
    return names;
}

// Kept apart from the styles because these bits go to frameFlags. controlFlags does not look here,
// so an FCF_ word on a CONTROL line is an error.
const std::map<std::string_view, ULONG>& frameFlagNames() {
    static const std::map<std::string_view, ULONG> names = {
        {"FCF_TITLEBAR", FCF_TITLEBAR},   {"FCF_SYSMENU", FCF_SYSMENU},
        {"FCF_DLGBORDER", FCF_DLGBORDER}, {"FCF_SIZEBORDER", FCF_SIZEBORDER},
        {"FCF_MINBUTTON", FCF_MINBUTTON}, {"FCF_MAXBUTTON", FCF_MAXBUTTON},
        {"FCF_BORDER", FCF_BORDER},
    };
    return names;
}

const std::map<std::string_view, PCSZ>& classNames() {
    static const std::map<std::string_view, PCSZ> names = {
        {"STATIC", WC_STATIC},     {"BUTTON", WC_BUTTON},         {"LISTBOX", WC_LISTBOX},
        {"COMBOBOX", WC_COMBOBOX}, {"SPINBUTTON", WC_SPINBUTTON},
    };
    return names;
}

// quoted separates a string from a bare word, so a text such as "FONT" in quotes is not taken for
// the keyword and an empty string still counts as a token.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into words and quoted strings; false for an unterminated string.
bool tokenize(std::string_view line, std::vector<Token>& out) {
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        Token t;
        if (line[i] == '"') {
            t.quoted = true;
            for (++i;; ++i) {
                if (i >= line.size()) return false;
                if (line[i] == '"') break;
                // A backslash makes the next character literal, so "a\"b" gives a"b. As the last
                // character of the line it has nothing to escape and is kept, and the string is
                // then unterminated.
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                t.text += line[i];
            }
            ++i;
        } else {
            // A quote inside a word does not start a string here; it becomes part of the word.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                t.text += line[i++];
        }
        out.push_back(std::move(t));
    }
    return true;
}

// Accepts bare decimal numbers from 0 to 32767. The whole token must be consumed, so "12x" fails;
// "-5" parses but fails the range test. out may already be changed when the result is false.
bool number(const Token& t, LONG& out) {
    if (t.quoted) return false;
    auto [end, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), out);
    return ec == std::errc{} && end == t.text.data() + t.text.size() && out >= 0 && out <= 32767;
}

// "9.WarpSans Bold": the point size before the dot; "Bold" in the face name.
bool font(const std::string& name, int& points, bool& bold) {
    // The number before the first dot must lie between 4 and 72. "9.WarpSans Bold" gives 9 points
    // and bold. The search for "Bold" is case-sensitive and matches it anywhere after the dot,
    // even inside a longer word.
    size_t dot = name.find('.');
    LONG p = 0;
    if (dot == std::string::npos || !number(Token{name.substr(0, dot), false}, p) || p < 4 ||
        p > 72)
        return false;
    points = static_cast<int>(p);
    bold = name.find("Bold", dot) != std::string::npos;
    return true;
}

// Reads "<id> <x> <y> <cx> <cy> "<text>"" starting at tokens[at].
template <typename T>
bool common(const std::vector<Token>& tokens, size_t at, T& out, std::string& text) {
    LONG v[5];
    // Five numbers and a quoted text are needed. DIALOG starts at token 1, so its flags begin at
    // 7; CONTROL has a class name first, starts at 2 and has its flags from 8.
    if (tokens.size() < at + 6) return false;
    for (int k = 0; k < 5; ++k)
        if (!number(tokens[at + static_cast<size_t>(k)], v[k])) return false;
    if (!tokens[at + 5].quoted) return false;
    out.id = static_cast<ULONG>(v[0]);
    out.x = v[1];
    out.y = v[2];
    out.cx = v[3];
    out.cy = v[4];
    text = tokens[at + 5].text;
    return true;
}

// Reads one text for one dialog id. text_ is only a view, so the resource text must outlive the
// parser.
class Parser {
  public:
    Parser(std::string_view text, ULONG wanted) : text_(text), wanted_(wanted) {}

    std::optional<DialogTemplate> run(std::string* error) {
        size_t lineNo = 0;
        bool inDialog = false;
        std::optional<DialogTemplate> found;
        DialogTemplate current;
        // pos always moves past the line end, which ends the loop even when a blank line or
        // comment skips the check at the bottom. A text ending in a newline gets one last empty
        // line.
        for (size_t pos = 0; pos <= text_.size();) {
            size_t end = text_.find('\n', pos);
            if (end == std::string_view::npos) end = text_.size();
            std::string_view line = text_.substr(pos, end - pos);
            pos = end + 1;
            ++lineNo;
            std::vector<Token> t;
            if (!tokenize(line, t)) return fail(error, lineNo, "unterminated string");
            // '#' starts a comment only as the first character of the first token; later in a line
            // it is ordinary text. An empty quoted string here reads as a null character, which
            // std::string permits, and ends as an unexpected word.
            if (t.empty() || t[0].text[0] == '#') continue;
            const std::string& word = t[0].text;
            if (word == "DIALOG" && !inDialog) {
                // A fresh template for each block keeps the styles and controls of the previous
                // dialog from carrying over, and refills current after it was moved from.
                current = DialogTemplate{};
                if (!common(t, 1, current, current.title) || !flags(t, 7, current))
                    return fail(error, lineNo, "bad DIALOG line");
                // FRAMEID 0 has the same effect as no FRAMEID: the window takes the template's id.
                if (!current.frameId) current.frameId = current.id;
                inDialog = true;
            } else if (word == "CONTROL" && inDialog) {
                ControlTemplate c;
                auto cls = t.size() > 1 ? classNames().find(t[1].text) : classNames().end();
                if (cls == classNames().end() || !common(t, 2, c, c.text) || !controlFlags(t, 8, c))
                    return fail(error, lineNo, "bad CONTROL line");
                c.className = cls->second;
                current.controls.push_back(std::move(c));
            } else if (word == "END" && inDialog && t.size() == 1) {
                inDialog = false;
                // The first block with the wanted id is kept; later blocks with that id are parsed
                // but ignored.
                if (current.id == wanted_ && !found) found = std::move(current);
            } else {
                return fail(error, lineNo, "unexpected '" + word + "'");
            }
            if (end == text_.size()) break;
        }
        if (inDialog) return fail(error, lineNo, "DIALOG without END");
        if (!found && error) *error = "no dialog " + std::to_string(wanted_);
        return found;
    }

  private:
    static std::optional<DialogTemplate> fail(std::string* error, size_t line,
                                              const std::string& why) {
        if (error) *error = "line " + std::to_string(line) + ": " + why;
        return {};
    }
    static bool flags(const std::vector<Token>& t, size_t from, DialogTemplate& d) {
        for (size_t i = from; i < t.size(); ++i) {
            LONG id = 0;
            // FRAMEID takes the following token as its value, hence the extra step of i. It may
            // stand anywhere among the flags, and the last one given counts.
            if (t[i].text == "FRAMEID" && !t[i].quoted) {
                if (i + 1 >= t.size() || !number(t[i + 1], id)) return false;
                d.frameId = static_cast<ULONG>(id);
                ++i;
            } else if (auto s = styleNames().find(t[i].text);
                       s != styleNames().end() && !t[i].quoted)
                d.style |= s->second;
            else if (auto f = frameFlagNames().find(t[i].text);
                     f != frameFlagNames().end() && !t[i].quoted)
                d.frameFlags |= f->second;
            else
                return false;
        }
        return true;
    }
    static bool controlFlags(const std::vector<Token>& t, size_t from, ControlTemplate& c) {
        for (size_t i = from; i < t.size(); ++i) {
            if (t[i].text == "FONT" && !t[i].quoted) {
                if (i + 1 >= t.size() || !t[i + 1].quoted ||
                    !font(t[i + 1].text, c.fontPoints, c.fontBold))
                    return false;
                ++i;
            } else if (auto s = styleNames().find(t[i].text);
                       s != styleNames().end() && !t[i].quoted) {
                c.style |= s->second;
            } else {
                return false;
            }
        }
        return true;
    }

    std::string_view text_;
    ULONG wanted_;
};

}  // namespace

std::optional<DialogTemplate> findDialogTemplate(std::string_view resources, ULONG id,
                                                 std::string* error) {
    return Parser(resources, id).run(error);
}

}  // namespace platform::pm
