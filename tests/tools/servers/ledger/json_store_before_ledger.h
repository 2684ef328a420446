// A JSON store as the account store of the JSON era wrote it (AccountStore.cpp before the ledger,
// commit c18cad4), with every kind of record it kept: registrations, scores of two kinds, a
// deposit, a gift, a sign-in, a praise reward, a task reward, a changed bank password, a credited
// and a waiting pay order, a changed start score, and a kind's score that a loss took below zero
// (that store let it pass the floor).
#pragma once

namespace servertest {

const char* const kJsonStoreBeforeTheLedger = R"json(
{
  "accounts" : 
  [
    {
      "account" : "demo01",
      "bank" : 4000,
      "bank_password_md5" : "e10adc3949ba59abbe56e057f20f883e",
      "class" : 0,
      "face" : 0,
      "game_id" : 510001,
      "gender" : 0,
      "gifts" : 
      [
        {
          "amount" : 100000,
          "date" : 
          [
            2025,
            12,
            6
          ],
          "giver_game_id" : 510001,
          "giver_nickname" : "演示玩家一",
          "receiver_game_id" : 510004,
          "receiver_nickname" : "玩家七七",
          "time" : 
          [
            5,
            46,
            40
          ]
        }
      ],
      "nickname" : "演示玩家一",
      "password_md5" : "e10adc3949ba59abbe56e057f20f883e",
      "pay_orders" : [],
      "praise_day" : 0,
      "scores" : 
      {
        "163" : 6000,
        "2010" : 7500
      },
      "signature" : "",
      "signed_days" : [],
      "tasks" : 
      {
        "2" : 
        {
          "claimed" : false,
          "day" : 20251206,
          "progress" : 1
        },
        "3" : 
        {
          "claimed" : false,
          "day" : 20251206,
          "progress" : 1
        }
      },
      "user_id" : 10001
    },
    {
      "account" : "demo02",
      "bank" : 100000,
      "bank_password_md5" : "e10adc3949ba59abbe56e057f20f883e",
      "class" : 0,
      "face" : 1,
      "game_id" : 510002,
      "gender" : 0,
      "gifts" : [],
      "nickname" : "演示玩家二",
      "password_md5" : "e10adc3949ba59abbe56e057f20f883e",
      "pay_orders" : [],
      "praise_day" : 0,
      "scores" : 
      {
        "165" : -5000
      },
      "signature" : "",
      "signed_days" : [],
      "tasks" : {},
      "user_id" : 10002
    },
    {
      "account" : "demo03",
      "bank" : 100000,
      "bank_password_md5" : "e10adc3949ba59abbe56e057f20f883e",
      "class" : 0,
      "face" : 2,
      "game_id" : 510003,
      "gender" : 0,
      "gifts" : [],
      "nickname" : "演示玩家三",
      "password_md5" : "e10adc3949ba59abbe56e057f20f883e",
      "pay_orders" : [],
      "praise_day" : 0,
      "scores" : {},
      "signature" : "",
      "signed_days" : [],
      "tasks" : {},
      "user_id" : 10003
    },
    {
      "account" : "player77",
      "bank" : 217000,
      "bank_password_md5" : "f34b51772848d7b4f43603d29fb81efd",
      "class" : 0,
      "face" : 7,
      "game_id" : 510004,
      "gender" : 1,
      "gifts" : 
      [
        {
          "amount" : 100000,
          "date" : 
          [
            2025,
            12,
            6
          ],
          "giver_game_id" : 510001,
          "giver_nickname" : "演示玩家一",
          "receiver_game_id" : 510004,
          "receiver_nickname" : "玩家七七",
          "time" : 
          [
            5,
            46,
            40
          ]
        }
      ],
      "nickname" : "玩家七七",
      "password_md5" : "c33367701511b4f6020ec61ded352059",
      "pay_orders" : 
      [
        {
          "amount" : 108000,
          "credited" : true,
          "order" : "HW6B1E2306000001"
        },
        {
          "amount" : 2304000,
          "credited" : false,
          "order" : "HW6B1E2306000002"
        }
      ],
      "praise_day" : 20251206,
      "scores" : {},
      "signature" : "",
      "signed_days" : 
      [
        20251206
      ],
      "tasks" : 
      {
        "1" : 
        {
          "claimed" : true,
          "day" : 20251206,
          "progress" : 1
        }
      },
      "user_id" : 10004
    }
  ],
  "next_user_id" : 10005,
  "start_score" : 20000
}
)json";

}  // namespace servertest
