/*
 * Defines the global Form2 and TForm2's class; the constructor registers, once per process, the
 * "Unit2" form text and binds Button1 and Memo1 by name.
 */
#include "Unit2.h"

#include "classes/Filer.h"

// The form text, compiled in from Unit2.form.
const char* vcl_form_Unit2();

namespace robot {

using namespace vcl;

TForm2* Form2 = nullptr;

VCL_IMPLEMENT_CLASS(TForm2, TForm)

TForm2::TForm2(TComponent* AOwner) : TForm(AOwner) {
    static const bool registered = [] {
        if (!FindFormResource("Unit2")) RegisterFormResource("Unit2", vcl_form_Unit2());
        RegisterFields(TForm2::StaticClass(), {PublishedField("Button1", &TForm2::Button1),
                                               PublishedField("Memo1", &TForm2::Memo1)});
        return true;
    }();
    (void)registered;
}

} // namespace robot
