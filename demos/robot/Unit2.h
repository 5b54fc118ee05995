// The Robot program's text box about the demonstration.
#pragma once

#include <string>

#include "forms/Forms.h"
#include "forms/StdCtrls.h"

namespace robot {

class TForm2 : public vcl::TForm {
    VCL_CLASS(TForm2, vcl::TForm)
public:
    explicit TForm2(vcl::TComponent* AOwner);
    std::string ResourceName() const override { return "Unit2"; }

    vcl::TButton* Button1 = nullptr;
    vcl::TMemo* Memo1 = nullptr;
};

extern TForm2* Form2;

} // namespace robot
