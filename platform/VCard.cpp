#include "platform/VCard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/Log.h"
#include "base/TStringList.h"

namespace {

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The physical lines (LF or CRLF) joined into logical ones, each handed to `take` once complete
// (take answers false to stop): a line that starts with a space or a tab continues the one
// before without that character, and a quoted-printable line that ends with '=' (a soft break)
// continues on the next line as it is. Each byte is looked at a fixed number of times, however
// the lines are folded, and only the line under way is kept.
template <typename Take>
void forEachLogicalLine(std::string_view text, Take take) {
    std::string current;
    bool started = false;
    // Of the current line: whether its name and parameters (up to the first ':') are complete,
    // and whether they ask for quoted-printable.
    bool headKnown = false;
    bool quotedPrintable = false;
    auto append = [&](std::string_view segment) {
        const size_t from = current.size();
        current.append(segment);
        if (headKnown) return;
        const size_t colon = current.find(':', from);
        if (colon == std::string::npos) return;
        headKnown = true;
        std::string head = current.substr(0, colon);
        for (char& c : head) c = upper(c);
        quotedPrintable = head.find("QUOTED-PRINTABLE") != std::string::npos;
    };
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (started && headKnown && quotedPrintable && !current.empty() && current.back() == '=') {
            current.pop_back();  // the soft break's '='
            append(line);
        } else if (started && !line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            append(line.substr(1));
        } else {
            if (started && !take(current)) return;
            started = true;
            current.clear();
            headKnown = false;
            quotedPrintable = false;
            append(line);
        }
    }
    if (started) take(current);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = upper(c);
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// False for a broken escape.
bool decodeQuotedPrintable(std::string_view in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '=') {
            out += in[i];
            continue;
        }
        // A soft break with no line after it (the file ends there) joins nothing.
        if (i + 1 == in.size()) break;
        if (i + 2 >= in.size()) return false;
        const int high = hexValue(in[i + 1]);
        const int low = hexValue(in[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

enum class Latin1Result { ok, unreadable, notRepresentable };

// Strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF) to Latin-1.
Latin1Result utf8ToLatin1(std::string_view in, std::string& out) {
    out.clear();
    bool representable = true;
    for (size_t i = 0; i < in.size();) {
        const auto lead = static_cast<unsigned char>(in[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        int extra;
        uint32_t value;
        uint32_t smallest;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1, value = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, value = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, value = lead & 0x07, smallest = 0x10000;
        } else {
            return Latin1Result::unreadable;
        }
        if (in.size() - i <= static_cast<size_t>(extra)) return Latin1Result::unreadable;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(in[i + k]);
            if ((next & 0xC0) != 0x80) return Latin1Result::unreadable;
            value = (value << 6) | (next & 0x3F);
        }
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return Latin1Result::unreadable;
        }
        if (value <= 0xFF) {
            out += static_cast<char>(value);
        } else {
            representable = false;
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return representable ? Latin1Result::ok : Latin1Result::notRepresentable;
}

// One property line taken apart.
struct Property {
    std::string name;     // upper case, group prefix removed
    std::string value;    // after quoted-printable decoding, still escaped
    bool latin1 = false;  // the charset parameter names Latin-1: the bytes are the text
};

// False for a line that cannot be read.
bool parseProperty(const std::string& line, Property& property) {
    // The first ':' outside a quoted parameter value ends the name and parameters.
    size_t colon = std::string::npos;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string::npos) return false;
    const std::string_view head(line.data(), colon);
    const std::string_view raw(line.data() + colon + 1, line.size() - colon - 1);

    size_t semicolon = head.find(';');
    std::string_view name = head.substr(0, semicolon);
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name.remove_prefix(dot + 1);
    name = trimmed(name);
    if (name.empty()) return false;
    property.name.assign(name);
    for (char& c : property.name) c = upper(c);

    bool quotedPrintable = false;
    property.latin1 = false;
    while (semicolon != std::string_view::npos) {
        const size_t next = head.find(';', semicolon + 1);
        const std::string_view parameter = trimmed(head.substr(
            semicolon + 1, next == std::string_view::npos ? std::string_view::npos : next - semicolon - 1));
        semicolon = next;
        const size_t equals = parameter.find('=');
        const std::string_view key =
            equals == std::string_view::npos ? parameter : parameter.substr(0, equals);
        std::string_view value =
            equals == std::string_view::npos ? std::string_view() : parameter.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (equalsNoCase(key, "QUOTED-PRINTABLE") ||
            (equalsNoCase(key, "ENCODING") && equalsNoCase(value, "QUOTED-PRINTABLE"))) {
            quotedPrintable = true;
        } else if (equalsNoCase(key, "ENCODING") || equalsNoCase(key, "BASE64")) {
            // Base64 and the other binary encodings carry pictures and sounds, never names.
            if (!equalsNoCase(value, "8BIT") && !equalsNoCase(value, "7BIT")) return false;
        } else if (equalsNoCase(key, "CHARSET")) {
            property.latin1 = equalsNoCase(value, "ISO-8859-1") || equalsNoCase(value, "ISO8859-1") ||
                              equalsNoCase(value, "LATIN1");
        }
    }
    if (quotedPrintable) return decodeQuotedPrintable(raw, property.value);
    property.value.assign(raw);
    return true;
}

// Splits nothing.
constexpr int kWhole = 256;

// The value's components, split at the separator (';' for N, ',' for lists) where no backslash
// escapes it, each with its escapes undone.
std::vector<std::string> components(std::string_view value, int separator) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            const char escaped = value[++i];
            parts.back() += (escaped == 'n' || escaped == 'N') ? '\n' : escaped;
        } else if (static_cast<unsigned char>(c) == separator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

enum class FieldResult { ok, empty, unreadable, notRepresentable };

// The component as Latin-1 text, trimmed.
FieldResult fieldText(const std::string& component, bool latin1, std::string& out) {
    if (latin1) {
        out = component;
    } else {
        const Latin1Result result = utf8ToLatin1(component, out);
        if (result == Latin1Result::unreadable) return FieldResult::unreadable;
        if (result == Latin1Result::notRepresentable) return FieldResult::notRepresentable;
    }
    for (char c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return FieldResult::unreadable;
    }
    out = std::string(trimmed(out));
    return out.empty() ? FieldResult::empty : FieldResult::ok;
}

// The fields of the card as they are found; `taken` marks the first readable line of each kind.
struct Card {
    std::string names[3];  // firstname, middlename, lastname (from N)
    bool nameTaken = false;
    std::string formatted;  // FN
    bool formattedTaken = false;
    std::string nick;
    bool nickTaken = false;
    std::string email;
    bool emailTaken = false;
};

// Reads one single-valued field (FN, NICKNAME's first entry, EMAIL) into `out`; false when the
// line was unreadable and the next line of the kind is to be tried.
bool takeField(const std::string& component, bool latin1, std::string& out) {
    std::string text;
    const FieldResult result = fieldText(component, latin1, text);
    if (result == FieldResult::unreadable) return false;
    if (result == FieldResult::ok) out = text;
    return true;
}

void readProperty(const Property& property, Card& card) {
    if (property.name == "N" && !card.nameTaken) {
        const std::vector<std::string> parts = components(property.value, ';');
        // Family; given; additional; prefixes; suffixes.
        static constexpr int kPartOf[3] = {1, 2, 0};
        std::string texts[3];
        for (int field = 0; field < 3; ++field) {
            const size_t part = static_cast<size_t>(kPartOf[field]);
            if (part >= parts.size()) continue;
            const FieldResult result = fieldText(parts[part], property.latin1, texts[field]);
            if (result == FieldResult::unreadable) return;
            if (result != FieldResult::ok) texts[field].clear();
        }
        for (int field = 0; field < 3; ++field) card.names[field] = texts[field];
        card.nameTaken = true;
    } else if (property.name == "FN" && !card.formattedTaken) {
        card.formattedTaken =
            takeField(components(property.value, kWhole)[0], property.latin1, card.formatted);
    } else if (property.name == "NICKNAME" && !card.nickTaken) {
        card.nickTaken = takeField(components(property.value, ',')[0], property.latin1, card.nick);
    } else if (property.name == "EMAIL" && !card.emailTaken) {
        card.emailTaken = takeField(components(property.value, kWhole)[0], property.latin1, card.email);
    }
}

// FN's words: the first, the middle ones, the last.
void namesFromFormatted(const std::string& formatted, std::string names[3]) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < formatted.size()) {
        size_t end = formatted.find(' ', start);
        if (end == std::string::npos) end = formatted.size();
        if (end > start) words.push_back(formatted.substr(start, end - start));
        start = end + 1;
    }
    if (words.empty()) return;
    names[0] = words.front();
    if (words.size() == 1) return;
    names[2] = words.back();
    for (size_t i = 1; i + 1 < words.size(); ++i) {
        if (!names[1].empty()) names[1] += ' ';
        names[1] += words[i];
    }
}

void setEntry(TStringList& entries, const char* name, const std::string& value) {
    if (!value.empty()) entries.setValue(name, TString(value.data(), static_cast<int>(value.size())));
}

}  // namespace

bool readVCardContact(const TString& text, TStringList& entries) {
    std::string_view view(text.text(), static_cast<size_t>(text.length()));
    if (view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);

    Card card;
    bool inCard = false;
    Property property;
    forEachLogicalLine(view, [&](const std::string& line) {
        const std::string_view bare = trimmed(line);
        if (!inCard) {
            inCard = equalsNoCase(bare, "BEGIN:VCARD");
            return true;
        }
        // A card nested in this one (vCard 2.1's AGENT) is not this person's.
        if (equalsNoCase(bare, "END:VCARD") || equalsNoCase(bare, "BEGIN:VCARD")) return false;
        if (parseProperty(line, property)) readProperty(property, card);
        return true;
    });
    if (!inCard) return false;

    std::string names[3] = {card.names[0], card.names[1], card.names[2]};
    if (names[0].empty() && names[1].empty() && names[2].empty()) namesFromFormatted(card.formatted, names);
    setEntry(entries, "firstname", names[0]);
    setEntry(entries, "middlename", names[1]);
    setEntry(entries, "lastname", names[2]);
    setEntry(entries, "nick", card.nick);
    setEntry(entries, "email", card.email);
    return true;
}

bool readDroppedFile(const TString& path, int64_t limit, const char* what, std::string& bytes) {
    // Not blocking: a named pipe dropped on the window must not hang the UI thread in open().
    const int fd = ::open(path.text(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        logFailure("Couldn't open " + path + " for reading!", "files");
        return false;
    }
    struct stat info {};
    const bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limit;
    if (!ok) {
        logFailure(TString("The ") + what + " " + path + " is not a file of at most " +
                       TString(static_cast<int>(limit >> 20)) + " MiB",
                   "files");
    } else {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        // A file that shrank while it was read is taken as far as it went.
        bytes.resize(done);
    }
    ::close(fd);
    return ok;
}

bool readVCardFile(const TString& path, TStringList& entries) {
    std::string bytes;
    if (!readDroppedFile(path, kMaxVCardBytes, "contact file", bytes)) return false;
    if (!readVCardContact(TString(bytes.data(), static_cast<int>(bytes.size())), entries)) {
        logFailure("The contact file " + path + " holds no card", "files");
        return false;
    }
    return true;
}
