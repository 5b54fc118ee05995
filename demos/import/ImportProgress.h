// The small progress window the Import program shows while a file is read or written.
#pragma once

#include "forms/ComCtrls.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"

namespace importdemo {

class TForm2 : public vcl::TForm {
    VCL_CLASS(TForm2, vcl::TForm)
public:
    explicit TForm2(vcl::TComponent* AOwner);
    std::string ResourceName() const override { return "ImportProgress"; }

    vcl::TLabel* Label1 = nullptr;
    vcl::TProgressBar* ProgressBar1 = nullptr;
};

extern TForm2* Form2;

} // namespace importdemo
