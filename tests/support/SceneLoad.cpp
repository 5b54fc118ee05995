/*
 * Loads a recorded element tree in two phases: first values and child objects, element by element,
 * then ReadRef on every component collected. This way references resolve only after every object
 * in the tree exists.
 */
#include "support/SceneLoad.h"

#include <vector>

#include "Xmlparser.h"
#include "Zyncomp.h"

namespace zyntest {

namespace {

using Element = RecordingExchange::Element;

// Objects of neither type have their values skipped.
void ReadValuesOf(vcl::TObject* target, RecordingExchange* ex) {
    if (auto* c = dynamic_cast<zyn::TZynComponent*>(target)) c->ReadValues(ex);
    else if (auto* p = dynamic_cast<zyn::TZynProperty*>(target)) p->ReadValues(ex);
}

vcl::TObject* ReadCompOf(vcl::TObject* consumer, RecordingExchange* ex, zyn::TXMLTag* tag) {
    if (auto* c = dynamic_cast<zyn::TZynComponent*>(consumer)) return c->ReadComp(ex, tag);
    if (auto* p = dynamic_cast<zyn::TZynProperty*>(consumer)) return p->ReadComp(ex, tag);
    return nullptr;
}

void ReadChildren(RecordingExchange* ex, const Element& element, vcl::TObject* consumer,
                  std::vector<zyn::TZynComponent*>& read) {
    for (const auto& child : element.Children) {
        ex->SetReadElement(child.get());
        zyn::TXMLTag tag;
        tag.Name = child->Name;
        vcl::TObject* next = ReadCompOf(consumer, ex, &tag);
        // A child ReadComp rejects is skipped with its whole subtree.
        if (!next) continue;
        if (auto* c = dynamic_cast<zyn::TZynComponent*>(next)) read.push_back(c);
        ReadChildren(ex, *child, next, read);
    }
}

} // namespace

void LoadScene(RecordingExchange* ex, const Element& element, vcl::TObject* target) {
    std::vector<zyn::TZynComponent*> read;
    if (auto* c = dynamic_cast<zyn::TZynComponent*>(target)) read.push_back(c);
    ex->SetReadElement(&element);
    ReadValuesOf(target, ex);
    ReadChildren(ex, element, target, read);
    // Cleared so that during ReadRef every attribute reads as empty.
    ex->SetReadElement(nullptr);
    for (zyn::TZynComponent* c : read) c->ReadRef(ex);
}

} // namespace zyntest
