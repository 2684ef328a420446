// User-service, bank, task and rank messages of the lobby (mains 3 and 5). Until their
// handling is written every such message is accepted and ignored.
#include "LobbySocketSink.h"

bool LobbySocketSink::OnSocketMainUserService(WORD wSubCmdID, const void* pData, WORD wDataSize) { return true; }

bool LobbySocketSink::OnSocketMainMobile(WORD wSubCmdID, const void* pData, WORD wDataSize) { return true; }
