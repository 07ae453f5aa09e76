#include "suite/core/Suite.h"

#include "suite/core/Forms.h"

namespace korva {

Suite::Suite(Machine& m, Ui& u) : machine(m), ui(u) {}
Suite::~Suite() = default;

Suite::FormSet& Suite::forms() {
    if (!m_forms)
        m_forms = std::make_unique<FormSet>(*this);
    return *m_forms;
}

std::vector<Form*> Suite::FormSet::made() const {
    std::vector<Form*> out;
    for (const auto* slot : {&m_AutoLoad, &m_frmSplash, &m_frmMsg, &m_frmSelectKORVADirectory,
                             &m_frmSelectDirectory, &m_frmSelectDataDirectory})
        if (*slot)
            out.push_back(slot->get());
    return out;
}

} // namespace korva
