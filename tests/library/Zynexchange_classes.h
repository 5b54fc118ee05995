// Small scene classes for the exchange tests: a paint (a shared resource that may refer to a
// further paint), a ball (an object with a radius, two paint references, an optional reference
// to any object and an optional side file) and a sphere-like object. Registered as render classes by
// RegisterExchangeTestClasses (after the library start-up).
#pragma once

#include <string>

#include "Zynexchange.h"

namespace zyntest {

class TTestPaint : public zyn::TZynRender {
    VCL_CLASS(TTestPaint, zyn::TZynRender)
public:
    explicit TTestPaint(vcl::TComponent* owner) : zyn::TZynRender(owner) {}

    double Shine = 0;
    vcl::TComponentRef<zyn::TZynRender> Next{this};
    bool failWrite = false;  // the writer raises, as a broken class would

    void WriteValues(zyn::IZynExchange* ex) override;
    void ReadValues(zyn::IZynExchange* ex) override;
    void ReadRef(zyn::IZynExchange* ex) override;
};

class TTestBall : public zyn::TZynObject {
    VCL_CLASS(TTestBall, zyn::TZynObject)
public:
    explicit TTestBall(vcl::TComponent* owner) : zyn::TZynObject(owner) {}

    double Radius = 1;
    vcl::TComponentRef<zyn::TZynRender> Paint{this};
    vcl::TComponentRef<zyn::TZynRender> Shade{this};
    vcl::TObject* Extra = nullptr;  // written as a reference when set
    std::string GridData;           // written to a side file when not empty
    std::string GridName;           // the side file's name as stored

    void WriteValues(zyn::IZynExchange* ex) override;
    void ReadValues(zyn::IZynExchange* ex) override;
    void ReadRef(zyn::IZynExchange* ex) override;
};

// An object with one value of its own, written before those of its base classes.
class TTestSphere : public zyn::TZynObject {
    VCL_CLASS(TTestSphere, zyn::TZynObject)
public:
    explicit TTestSphere(vcl::TComponent* owner) : zyn::TZynObject(owner) {}

    double Radius = 1;

    void WriteValues(zyn::IZynExchange* ex) override;
    void ReadValues(zyn::IZynExchange* ex) override;
};

void RegisterExchangeTestClasses();

} // namespace zyntest
