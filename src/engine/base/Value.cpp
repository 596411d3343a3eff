/*
 * Implements a tagged variant: type_ says which member of the data_ union is live, and the string
 * and container kinds point to a heap object that the value alone owns. Constructors set tag and
 * payload together, copyFrom() duplicates a payload, moveFrom() takes one over and clear() frees
 * it; assignment and destruction are built from these. Scalar readers without a direct case go
 * through asDouble(). The mutable container accessors may replace what the value holds, whereas
 * the const ones leave it untouched.
 */
#include "engine/base/Value.h"

#include "engine/base/ShortestNumber.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

namespace engine {

const Value Value::Null;

namespace {

// Const accessors return references to these when the kind does not match, so a mismatch allocates
// nothing.
const ValueVector kEmptyVector;
const ValueMap kEmptyMap;
const ValueMapIntKey kEmptyIntKeyMap;

// Saturating conversion: out-of-range and NaN values do not invoke undefined behaviour.
template <typename Int>
Int toInteger(double v) {
    // NaN fails both comparisons below and would otherwise reach the cast.
    if (std::isnan(v)) return 0;
    // With Int as int, 3e9 gives 2147483647; with unsigned int, -5.0 gives 0.
    if (v <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (v >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    // In range by now, so the cast only drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<Int>(v);
}

}  // namespace

Value::Value() = default;
Value::Value(unsigned char v) : type_(Type::BYTE) { data_.byte = v; }
Value::Value(int v) : type_(Type::INTEGER) { data_.integer = v; }
Value::Value(float v) : type_(Type::FLOAT) { data_.floatValue = v; }
Value::Value(double v) : type_(Type::DOUBLE) { data_.doubleValue = v; }
Value::Value(bool v) : type_(Type::BOOLEAN) { data_.boolean = v; }
// A null pointer becomes an empty STRING, not a none value.
Value::Value(const char* v) : Value(std::string(v ? v : "")) {}
Value::Value(std::string v) : type_(Type::STRING) { data_.string = new std::string(std::move(v)); }
Value::Value(ValueVector v) : type_(Type::VECTOR) { data_.vector = new ValueVector(std::move(v)); }
Value::Value(ValueMap v) : type_(Type::MAP) { data_.map = new ValueMap(std::move(v)); }
Value::Value(ValueMapIntKey v) : type_(Type::INT_KEY_MAP) {
    data_.intKeyMap = new ValueMapIntKey(std::move(v));
}

Value::Value(const Value& other) { copyFrom(other); }
Value::Value(Value&& other) noexcept { moveFrom(other); }

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // The copy comes before clear() because other may sit inside this value's own container,
        // and because a copy that throws then leaves this value unchanged.
        Value copy(other);
        clear();
        moveFrom(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    // Without this test, moving a value onto itself would free its payload and leave it none.
    if (this != &other) {
        clear();
        moveFrom(other);
    }
    return *this;
}

Value::~Value() { clear(); }

// Deleting a container destroys its nested values, which clear themselves in turn. Resetting the
// tag makes a second call harmless, as no pointer is left to free.
void Value::clear() {
    switch (type_) {
        case Type::STRING:
            delete data_.string;
            break;
        case Type::VECTOR:
            delete data_.vector;
            break;
        case Type::MAP:
            delete data_.map;
            break;
        case Type::INT_KEY_MAP:
            delete data_.intKeyMap;
            break;
        default:
            break;
    }
    type_ = Type::NONE;
    data_.integer = 0;
}

// Deep copy: nested values are duplicated too. This value must own nothing on entry, since the old
// pointer is overwritten without being freed.
void Value::copyFrom(const Value& other) {
    type_ = other.type_;
    switch (type_) {
        case Type::STRING:
            data_.string = new std::string(*other.data_.string);
            break;
        case Type::VECTOR:
            data_.vector = new ValueVector(*other.data_.vector);
            break;
        case Type::MAP:
            data_.map = new ValueMap(*other.data_.map);
            break;
        case Type::INT_KEY_MAP:
            data_.intKeyMap = new ValueMapIntKey(*other.data_.intKeyMap);
            break;
        default:
            data_ = other.data_;
            break;
    }
}

// Takes the pointer itself and turns the source into none, so just one of the two deletes it. As
// with copyFrom(), this value must own nothing on entry.
void Value::moveFrom(Value& other) noexcept {
    type_ = other.type_;
    data_ = other.data_;
    other.type_ = Type::NONE;
    other.data_.integer = 0;
}

double Value::asDouble() const {
    switch (type_) {
        case Type::BYTE:
            return data_.byte;
        case Type::INTEGER:
            return data_.integer;
        case Type::FLOAT:
            return data_.floatValue;
        case Type::DOUBLE:
            return data_.doubleValue;
        case Type::BOOLEAN:
            return data_.boolean ? 1.0 : 0.0;
        case Type::STRING:
            // "12abc" gives 12, and text with no leading number gives 0.
            return std::strtod(data_.string->c_str(), nullptr);
        default:
            return 0.0;
    }
}

int Value::asInt() const {
    switch (type_) {
        case Type::BYTE:
            return data_.byte;
        case Type::INTEGER:
            return data_.integer;
        case Type::BOOLEAN:
            return data_.boolean ? 1 : 0;
        case Type::STRING:
            // Parsing as a double first lets "1e3" give 1000, where an integer parser would stop
            // at 1.
            return toInteger<int>(std::strtod(data_.string->c_str(), nullptr));
        default:
            return toInteger<int>(asDouble());
    }
}

unsigned int Value::asUnsignedInt() const {
    // An INTEGER wraps: -1 gives 4294967295. Other kinds saturate, so a DOUBLE of -1.0 gives 0.
    if (type_ == Type::INTEGER) return static_cast<unsigned int>(data_.integer);
    return toInteger<unsigned int>(asDouble());
}

unsigned char Value::asByte() const {
    if (type_ == Type::BYTE) return data_.byte;
    // Keeps the low eight bits instead of saturating: 300 gives 44 and -1 gives 255.
    return static_cast<unsigned char>(asInt());
}

float Value::asFloat() const {
    if (type_ == Type::FLOAT) return data_.floatValue;
    return static_cast<float>(asDouble());
}

bool Value::asBool() const {
    switch (type_) {
        case Type::BYTE:
            return data_.byte != 0;
        case Type::INTEGER:
            return data_.integer != 0;
        case Type::FLOAT:
            return data_.floatValue != 0.0f;
        case Type::DOUBLE:
            return data_.doubleValue != 0.0;
        case Type::BOOLEAN:
            return data_.boolean;
        case Type::STRING:
            // The comparison is exact text, so "0.0" and "False" both count as true, although
            // asDouble() reads both as 0.
            return !data_.string->empty() && *data_.string != "0" && *data_.string != "false";
        default:
            return false;
    }
}

std::string Value::asString() const {
    switch (type_) {
        case Type::BYTE:
            return std::to_string(data_.byte);
        case Type::INTEGER:
            return std::to_string(data_.integer);
        case Type::FLOAT:
            // The float overload matters: 0.1f prints as 0.1, while widening it to double first
            // would print the extra digits of the widened value.
            return shortestNumberText(data_.floatValue);
        case Type::DOUBLE:
            return shortestNumberText(data_.doubleValue);
        case Type::BOOLEAN:
            return data_.boolean ? "true" : "false";
        case Type::STRING:
            return *data_.string;
        default:
            return "";
    }
}

const ValueVector& Value::asValueVector() const {
    // The reference points at the payload or the shared empty vector; changing this value's kind
    // or destroying it invalidates the former.
    return type_ == Type::VECTOR ? *data_.vector : kEmptyVector;
}
const ValueMap& Value::asValueMap() const { return type_ == Type::MAP ? *data_.map : kEmptyMap; }
const ValueMapIntKey& Value::asIntKeyMap() const {
    return type_ == Type::INT_KEY_MAP ? *data_.intKeyMap : kEmptyIntKeyMap;
}

ValueVector& Value::asValueVector() {
    // Whatever the value held before, a string included, is discarded here.
    if (type_ != Type::VECTOR) *this = Value(ValueVector{});
    return *data_.vector;
}
ValueMap& Value::asValueMap() {
    if (type_ != Type::MAP) *this = Value(ValueMap{});
    return *data_.map;
}
ValueMapIntKey& Value::asIntKeyMap() {
    if (type_ != Type::INT_KEY_MAP) *this = Value(ValueMapIntKey{});
    return *data_.intKeyMap;
}

bool Value::operator==(const Value& other) const {
    // Kinds are not converted for comparison: an INTEGER 1 differs from a DOUBLE 1.0.
    if (type_ != other.type_) return false;
    switch (type_) {
        case Type::NONE:
            return true;
        case Type::BYTE:
            return data_.byte == other.data_.byte;
        case Type::INTEGER:
            return data_.integer == other.data_.integer;
        case Type::FLOAT:
            // Floating-point rules apply, so a value holding NaN is unequal even to itself.
            return data_.floatValue == other.data_.floatValue;
        case Type::DOUBLE:
            return data_.doubleValue == other.data_.doubleValue;
        case Type::BOOLEAN:
            return data_.boolean == other.data_.boolean;
        case Type::STRING:
            return *data_.string == *other.data_.string;
        case Type::VECTOR:
            // Recurses into this operator for each pair of elements; the maps below compare equal
            // whatever their iteration order.
            return *data_.vector == *other.data_.vector;
        case Type::MAP:
            return *data_.map == *other.data_.map;
        case Type::INT_KEY_MAP:
            return *data_.intKeyMap == *other.data_.intKeyMap;
    }
    return false;
}

std::string Value::getDescription() const {
    switch (type_) {
        case Type::NONE:
            return "null";
        case Type::STRING:
            return "\"" + *data_.string + "\"";
        case Type::VECTOR: {
            std::string out = "[";
            for (size_t i = 0; i < data_.vector->size(); ++i) {
                if (i) out += ",";
                out += (*data_.vector)[i].getDescription();
            }
            return out + "]";
        }
        case Type::MAP: {
            // Sorted so that the text is stable.
            std::map<std::string, const Value*> sorted;
            // Holds pointers into the map rather than copies; they stay valid because nothing
            // changes the map meanwhile.
            for (const auto& [k, v] : *data_.map) sorted[k] = &v;
            std::string out = "{";
            for (const auto& [k, v] : sorted) {
                // A length of 1 means only the opening brace is there, so the first entry gets no
                // comma.
                if (out.size() > 1) out += ",";
                out += "\"" + k + "\":" + v->getDescription();
            }
            return out + "}";
        }
        case Type::INT_KEY_MAP: {
            // Integer keys sort by number, putting 2 before 10, where text keys would do the
            // reverse.
            std::map<int, const Value*> sorted;
            for (const auto& [k, v] : *data_.intKeyMap) sorted[k] = &v;
            std::string out = "{";
            for (const auto& [k, v] : sorted) {
                if (out.size() > 1) out += ",";
                out += std::to_string(k) + ":" + v->getDescription();
            }
            return out + "}";
        }
        default:
            return asString();
    }
}

// Unlike operator[], the lookup adds nothing for an absent key. The result refers into the map or
// to Value::Null, so it must not outlive the entry; a stored none value looks the same as a
// missing one.
const Value& valueForKey(const ValueMap& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

}  // namespace engine
