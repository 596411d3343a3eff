#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

// The engine's variant value. Every kind converts to every scalar kind: none reads as 0, false
// and the empty string; a string reads as the number it starts with; containers read as 0.
class Value {
  public:
    enum class Type { NONE, BYTE, INTEGER, FLOAT, DOUBLE, BOOLEAN, STRING, VECTOR, MAP, INT_KEY_MAP };

    static const Value Null;

    Value();
    explicit Value(unsigned char v);
    explicit Value(int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    explicit Value(const char* v);
    explicit Value(std::string v);
    explicit Value(ValueVector v);
    explicit Value(ValueMap v);
    explicit Value(ValueMapIntKey v);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

    Type getType() const { return type_; }
    bool isNull() const { return type_ == Type::NONE; }
    bool isNumber() const {
        return type_ == Type::BYTE || type_ == Type::INTEGER || type_ == Type::FLOAT || type_ == Type::DOUBLE;
    }

    unsigned char asByte() const;
    int asInt() const;
    unsigned int asUnsignedInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    // Container access. On a value of another kind these return an empty container (the const
    // forms) or turn the value into an empty container of that kind first (the mutable forms).
    const ValueVector& asValueVector() const;
    const ValueMap& asValueMap() const;
    const ValueMapIntKey& asIntKeyMap() const;
    ValueVector& asValueVector();
    ValueMap& asValueMap();
    ValueMapIntKey& asIntKeyMap();

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // Text for diagnostics: scalars as asString(), containers as a JSON-like text.
    std::string getDescription() const;

  private:
    void clear();
    void copyFrom(const Value& other);
    void moveFrom(Value& other) noexcept;

    Type type_ = Type::NONE;
    union {
        unsigned char byte;
        int integer;
        float floatValue;
        double doubleValue;
        bool boolean;
        std::string* string;
        ValueVector* vector;
        ValueMap* map;
        ValueMapIntKey* intKeyMap;
    } data_{};
};

// A member of a map, or the none value when the key is absent.
const Value& valueForKey(const ValueMap& map, const std::string& key);

}  // namespace engine
