// Handlers and start-up steps whose behaviour the main road has not reached yet: each does
// nothing so far, and the dialog runs without it.
#include "vistrel/main_dialog.h"

namespace vistrel {

// Recording and OCR.
void CquivoDllDemoDlg::OnBnClickedStartRecord() {}
void CquivoDllDemoDlg::OnBnClickedStopRecord() {}

}  // namespace vistrel
