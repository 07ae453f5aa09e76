#include "korva/platform/Ui.h"

#include "korva/platform/Form.h"

namespace korva {

void Ui::closeForm(Form& form) {
    if (form.queryUnload())
        unloadForm(form);
}

} // namespace korva
