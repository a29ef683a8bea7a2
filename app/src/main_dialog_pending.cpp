// Handlers and start-up steps whose behaviour the main road has not reached yet: each does
// nothing so far, and the dialog runs without it.
#include "vistrel/main_dialog.h"

namespace vistrel {


// Fingerprint and ID card.
void CquivoDllDemoDlg::OnBnClickedGetFeature() {}
void CquivoDllDemoDlg::OnBnClickedGetTemplate() {}
void CquivoDllDemoDlg::OnBnClickedCompare() {}
void CquivoDllDemoDlg::OnBnClickedIdCardFingerCompare() {}

}  // namespace vistrel
