/*
 * Decodes a run of attributes, each an id byte followed by its value. The run carries no general
 * length for a value, so formOf decides from the id how many bytes readValue takes through the
 * shared Reader. A wrong form for one id would therefore shift the reading of everything after it.
 */
#include "testing/peer/PlayerProps.h"

namespace testing_support {

namespace {

enum class Form { none, byte, text, id2, number3, five, signed2, item, head, attach };

Form formOf(int id) {
    switch (id) {
        case 0:
        case 10:
        case 12:
        case 20:
        case 21:
        case 35:
        case 52:
        case 75:
        case 82:
            return Form::text;
        case 3:
        case 24:
        case 31:
        case 76:
            return Form::number3;
        case 8:
        case 9:
            return Form::item;
        case 11:
            return Form::head;
        case 13:
            return Form::five;
        case 14:
            return Form::id2;
        case 42:
            return Form::attach;
        case 78:
        case 79:
        case 80:
            return Form::signed2;
        case 25:
        case 27:
        case 28:
        case 29:
        case 30:
        case 34:
        case 36:
        case 50:
        case 51:
        case 77:
            return Form::none;
        default:
            break;
    }
    // Ids that the switch does not name get here: these ranges are text, those above 82 have no
    // value bytes, and the remaining ones, such as 1 or 2, hold one byte.
    if ((id >= 37 && id <= 41) || (id >= 46 && id <= 49) || (id >= 54 && id <= 74)) return Form::text;
    if (id > 82) return Form::none;
    return Form::byte;
}

// Keeps a reference to the data, which must outlive the reader. at_ never passes the end, so the
// subtraction in bytes() cannot wrap.
class Reader {
public:
    explicit Reader(const std::string& data) : data_(data) {}
    bool atEnd() const { return at_ >= data_.size(); }
    bool byte(long& v) {
        if (atEnd()) return false;
        v = static_cast<unsigned char>(data_[at_++]) - 32;
        return true;
    }
    bool bytes(size_t count, std::string& out) {
        if (data_.size() - at_ < count) return false;
        out = data_.substr(at_, count);
        at_ += count;
        return true;
    }
    bool text(std::string& out) {
        long length = 0;
        // A length byte below 32 gives a negative number, which must be refused before the cast
        // turns it into a huge size.
        return byte(length) && length >= 0 && bytes(static_cast<size_t>(length), out);
    }
    bool number(int count, long& v) {
        v = 0;
        for (int i = 0; i < count; ++i) {
            long part = 0;
            if (!byte(part)) return false;
            // Seven bits a byte, highest first: the bytes 33 and 42 are 1 and 10, giving 1 * 128 +
            // 10 = 138.
            v = (v << 7) | part;
        }
        return true;
    }

private:
    const std::string& data_;
    size_t at_ = 0;
};

bool readValue(Reader& in, PlayerProp& prop) {
    switch (formOf(prop.id)) {
        case Form::none:
            return true;
        case Form::byte:
            return in.byte(prop.number);
        case Form::text:
            return in.text(prop.text);
        case Form::id2:
            return in.number(2, prop.number);
        case Form::number3:
            return in.number(3, prop.number);
        case Form::five:
            // The text keeps the five bytes as sent, with the 32 still added; the number is the
            // first of them without it.
            if (!in.bytes(5, prop.text)) return false;
            prop.number = static_cast<unsigned char>(prop.text[0]) - 32;
            return true;
        case Form::signed2: {
            long w = 0;
            if (!in.number(2, w)) return false;
            // The lowest bit is the sign and the rest the size: 6 gives 3, and 7 gives -3.
            prop.number = (w & 1) ? -(w - 1) / 2 : w / 2;
            return true;
        }
        case Form::item:
            // Text follows only a number above 9.
            return in.byte(prop.number) && (prop.number <= 9 || in.text(prop.text));
        case Form::head: {
            if (!in.byte(prop.number)) return false;
            // From 100 up the number also carries the text's length: 105 means 5 bytes follow, 100
            // an empty text.
            if (prop.number < 100) return true;
            return in.bytes(static_cast<size_t>(prop.number - 100), prop.text);
        }
        case Form::attach: {
            long kind = 0;
            if (!in.byte(kind) || !in.number(3, prop.number)) return false;
            // The number field is taken by the three-byte value, so the leading byte is kept as
            // decimal text.
            prop.text = std::to_string(kind);
            return true;
        }
    }
    return false;
}

}  // namespace

bool decodePlayerProps(const std::string& data, std::vector<PlayerProp>& props, std::string& error) {
    Reader in(data);
    while (!in.atEnd()) {
        PlayerProp prop;
        long id = 0;
        // Cannot fail, as the loop has just seen that a byte is left.
        in.byte(id);
        prop.id = static_cast<int>(id);
        if (!readValue(in, prop)) {
            error = "the run ends inside the value of attribute " + std::to_string(prop.id);
            return false;
        }
        // Appended without clearing `props` first; after a failure the attributes read before it
        // remain.
        props.push_back(prop);
    }
    return true;
}

}  // namespace testing_support
