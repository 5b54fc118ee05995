/*
 * The view's viewport takes the size of the given GLContext, and the view counts as current only
 * while that context's RC is current.
 */
#include "support/TestView.h"

namespace zyntest {

TestView::TestView(vcl::TComponent* owner, GLContext* context)
    : zyn::TZynCustomView(owner), context_(context) {
    DrawMode = zyn::dmWindow;
    if (context_) {
        ViewportWidth = context_->Width();
        ViewportHeight = context_->Height();
    }
}

bool TestView::GetCurrent() {
    return context_ && vcl::gl::GetCurrentContext() == context_->RC();
}

void TestView::SetCurrent(bool Value) {
    if (Value) {
        // Calls are counted even when refuseCurrent or a missing context leaves the context
        // unchanged; false always releases the current context.
        ++setCurrentTrue;
        if (context_ && !refuseCurrent) context_->MakeCurrent();
    } else {
        ++setCurrentFalse;
        vcl::gl::MakeCurrent(0, 0);
    }
}

int32_t TestView::GetNextID(vcl::TObject* Obj, int32_t) {
    named.push_back(Obj);
    // Names are 1-based positions in named, and SubId is ignored, so an object asking twice gets
    // two names.
    return static_cast<int32_t>(named.size());
}

vcl::gl::HDC TestView::GetHDC() {
    return context_ ? context_->DC() : 0;
}

} // namespace zyntest
