#include "ServerProtocol.h"

namespace hallserver {

const char* const kTextUnknownAccount = "账号不存在，请先注册！";
const char* const kTextWrongPassword = "密码错误，请重新输入！";
const char* const kTextBadAccount = "账号必须是6-16个字母或数字！";
const char* const kTextBadPassword = "密码格式不正确，请重新输入！";
const char* const kTextAccountTaken = "该账号已被注册，请换一个账号！";
const char* const kTextTooManyRegistrations = "注册过于频繁，请一小时后再试！";
const char* const kTextServerFull = "服务器人数已满，请稍后再试！";

const char* const kTextRoomBadLogon = "房间登录失败，请重新登录！";
const char* const kTextSeatTaken = "此位置已有玩家，请换一个位置！";
const char* const kTextNoSuchSeat = "此位置不存在，请换一个位置！";
const char* const kTextNoFreeSeat = "暂时没有空位置，请稍后再试！";
const char* const kTextTablePassword = "桌子密码错误，不能坐下！";

}  // namespace hallserver
