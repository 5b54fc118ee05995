/*
 * Defines the progress window that the Import program shows during a read or write. Its
 * constructor registers the form text and binds Label1 and ProgressBar1, once per process.
 */
#include "ImportProgress.h"

#include "classes/Filer.h"
#include "classes/TypInfo.h"

// The form text, compiled in from ImportProgress.form.
const char* vcl_form_ImportProgress();

namespace importdemo {

using namespace vcl;

TForm2* Form2 = nullptr;

VCL_IMPLEMENT_CLASS(TForm2, TForm)

TForm2::TForm2(TComponent* AOwner) : TForm(AOwner) {
    static const bool done = [] {
        if (!FindFormResource("ImportProgress"))
            RegisterFormResource("ImportProgress", vcl_form_ImportProgress());
        RegisterFields(StaticClass(), {PublishedField("Label1", &TForm2::Label1),
                                       PublishedField("ProgressBar1", &TForm2::ProgressBar1)});
        return true;
    }();
    (void)done;
}

} // namespace importdemo
