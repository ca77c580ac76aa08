#pragma once
// What every label offers: the text it shows.

#include <string>

namespace kite {

class LabelProtocol
{
public:
    virtual ~LabelProtocol() {}

    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

} // namespace kite
