// The schema of our stores' version 1 as the servers of that version made it (the ledger's tables,
// then the account records'), for the tests of the upgrade: a file built with it is a real store
// of version 1, whatever the program's texts of that version become.
#pragma once

namespace servertest {

// Inserting a row into transfers is what moves money: its trigger takes the amount from the debit
// account and adds it to the credit account, so balances follow the transfers and must not be
// adjusted a second time. With limited = 1 and a balance of 20, a transfer of 30 would leave -10,
// the CHECK on accounts fails and the insert is undone with it. The typeof test refuses a sum past
// 64 bits, which SQLite would turn into a floating-point number. Transfers can be neither updated
// nor deleted. A group's uid may be NULL in many rows, since UNIQUE lets NULLs repeat. REFERENCES
// binds only on connections with foreign_keys on.
const char* const kStoreSchemaVersion1 = R"(
CREATE TABLE accounts (
    id INTEGER PRIMARY KEY,
    class INTEGER NOT NULL,
    user INTEGER NOT NULL,
    kind INTEGER NOT NULL,
    owner TEXT NOT NULL,
    slot TEXT NOT NULL,
    balance INTEGER NOT NULL DEFAULT 0,
    limited INTEGER NOT NULL,
    UNIQUE (class, user, kind, owner, slot),
    CHECK (typeof(balance) = 'integer' AND (limited = 0 OR balance >= 0)));
CREATE TABLE transfer_groups (
    id INTEGER PRIMARY KEY,
    uid TEXT UNIQUE,
    time INTEGER NOT NULL);
CREATE TABLE transfers (
    id INTEGER PRIMARY KEY,
    grp INTEGER NOT NULL REFERENCES transfer_groups(id),
    debit INTEGER NOT NULL REFERENCES accounts(id),
    credit INTEGER NOT NULL REFERENCES accounts(id),
    amount INTEGER NOT NULL CHECK (typeof(amount) = 'integer' AND amount > 0),
    reason TEXT NOT NULL,
    ref TEXT NOT NULL);
CREATE INDEX transfers_debit ON transfers(debit);
CREATE INDEX transfers_credit ON transfers(credit);
CREATE TRIGGER transfer_moves AFTER INSERT ON transfers BEGIN
    UPDATE accounts SET balance = balance - NEW.amount WHERE id = NEW.debit;
    UPDATE accounts SET balance = balance + NEW.amount WHERE id = NEW.credit;
END;
CREATE TRIGGER transfers_kept BEFORE UPDATE ON transfers BEGIN
    SELECT RAISE(ABORT, 'transfers are never changed');
END;
CREATE TRIGGER transfers_not_deleted BEFORE DELETE ON transfers BEGIN
    SELECT RAISE(ABORT, 'transfers are never deleted');
END;
CREATE TABLE kind_entries (
    user INTEGER NOT NULL,
    kind INTEGER NOT NULL,
    time INTEGER NOT NULL,
    PRIMARY KEY (user, kind)) WITHOUT ROWID;
CREATE TABLE refused_owed (
    uid TEXT PRIMARY KEY,
    line TEXT NOT NULL,
    result INTEGER NOT NULL,
    time INTEGER NOT NULL);
CREATE TABLE users (
    user_id INTEGER PRIMARY KEY,
    game_id INTEGER NOT NULL UNIQUE,
    account TEXT NOT NULL UNIQUE,
    password_md5 TEXT NOT NULL,
    nickname TEXT NOT NULL,
    signature TEXT NOT NULL,
    face INTEGER NOT NULL,
    gender INTEGER NOT NULL,
    class INTEGER NOT NULL,
    bank_password_md5 TEXT NOT NULL,
    praise_day INTEGER NOT NULL);
CREATE TABLE signed_days (
    user_id INTEGER NOT NULL REFERENCES users(user_id),
    day INTEGER NOT NULL,
    PRIMARY KEY (user_id, day)) WITHOUT ROWID;
CREATE TABLE tasks (
    user_id INTEGER NOT NULL REFERENCES users(user_id),
    task_id INTEGER NOT NULL,
    day INTEGER NOT NULL,
    progress INTEGER NOT NULL,
    claimed INTEGER NOT NULL,
    PRIMARY KEY (user_id, task_id)) WITHOUT ROWID;
CREATE TABLE gifts (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(user_id),
    giver_game_id INTEGER NOT NULL,
    receiver_game_id INTEGER NOT NULL,
    giver_nickname TEXT NOT NULL,
    receiver_nickname TEXT NOT NULL,
    amount INTEGER NOT NULL,
    year INTEGER NOT NULL, month INTEGER NOT NULL, day INTEGER NOT NULL,
    hour INTEGER NOT NULL, minute INTEGER NOT NULL, second INTEGER NOT NULL);
CREATE INDEX gifts_by_user ON gifts(user_id, id);
CREATE TABLE pay_orders (
    id INTEGER PRIMARY KEY,
    order_num TEXT NOT NULL UNIQUE,
    user_id INTEGER NOT NULL REFERENCES users(user_id),
    amount INTEGER NOT NULL,
    credited INTEGER NOT NULL);
CREATE INDEX pay_orders_by_user ON pay_orders(user_id, id);
CREATE TABLE settings (
    name TEXT PRIMARY KEY,
    value NOT NULL) WITHOUT ROWID;
)";

}  // namespace servertest
