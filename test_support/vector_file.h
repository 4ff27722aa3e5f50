// Reader of the known-answer files that come from an implementation written apart from this
// one: lines of "key value", '#' for comments, "case <description>" opens a case, and the lines
// before the first case hold values that the cases share.
#pragma once

#include <cctype>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace vector_file {

struct Case {
    std::string name;
    std::map<std::string, std::string> fields;

    const std::string &at(const std::string &key) const {
        const auto found = fields.find(key);
        if (found == fields.end())
            throw std::runtime_error(name + ": no field " + key);
        return found->second;
    }
};

struct File {
    std::map<std::string, std::string> shared;
    std::vector<Case> cases;
};

inline std::string from_hex(const std::string &hex) {
    if (hex.size() % 2 != 0)
        throw std::runtime_error("odd number of hex digits");
    std::string bytes(hex.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return bytes;
}

inline File read(const std::string &path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    File file;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == line.npos ? "" : line.substr(space + 1);
        if (key == "case")
            file.cases.push_back({value, {}});
        else if (file.cases.empty())
            file.shared[key] = value;
        else
            file.cases.back().fields[key] = value;
    }
    return file;
}

// A test name from the case's number and the letters and digits of its description.
inline std::string test_name(std::size_t index, const std::string &description) {
    std::string name = "Case" + std::to_string(index + 1) + "_";
    for (char ch : description)
        if (std::isalnum(static_cast<unsigned char>(ch)))
            name += ch;
    return name;
}

} // namespace vector_file
