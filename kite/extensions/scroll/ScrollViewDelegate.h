#pragma once
// What a scroll view tells after every change of its offset and zoom.

namespace kite {
namespace extension {

class ScrollView;

class ScrollViewDelegate
{
public:
    virtual ~ScrollViewDelegate() {}
    virtual void scrollViewDidScroll(ScrollView*) {}
    virtual void scrollViewDidZoom(ScrollView*) {}
};

} // namespace extension
} // namespace kite
