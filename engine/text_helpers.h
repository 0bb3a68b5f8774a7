// The program's text routines: the ones every value passes before it enters an NF-e document, the
// access key and its check digit, the digit filters and document numbers (CPF, CNPJ) of the
// registers, the state codes, the date texts of logs and month folders, and the random numbers.
#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

class QRandomGenerator;

// Keeps the characters of `texto` whose upper-case form (only a-z are raised) is in `permitidos`,
// as they stand in `texto`.
QString FiltrarCaracteres(const QString &permitidos, const QString &texto);
// The same, the result cut to 255 characters.
QString FiltrarCaracteresCurto(const QString &permitidos, const QString &texto);
// `texto` without the occurrences of `parte`, found left to right without overlapping.
QString ExcluirTexto(const QString &parte, const QString &texto);
// Removes the registration marks "NO", "PP", "ME", "EP", "EPP", ".", "-", "/" in that order.
void LimparInscricao(QString &texto);
// Zeros on the left up to `tamanho`; a longer text is never cut; `tamanho` 0 gives empty text.
QString CompletarZerosEsquerda(const QString &texto, int tamanho);
void RemoverPontoHifen(QString &texto);
// Accented letters of the accent table replaced by plain ones.
QString TrocarAcentos(const QString &texto);
// Trims, cuts to `tamanhoMaximo` (-1: no cut), then filters by kind: 'C' text (accents replaced
// after the filter), 'D', 'H', 'N' digits, point and colon; other kinds only trim and cut.
QString LimparCampo(const QString &texto, QChar tipo, int tamanhoMaximo);
// The additional information's lines (infCpl) as the layout takes them, which allows no line
// break: joined by ";", the separator the DANFE shows as a new line. Blank lines are dropped.
inline const QChar kSeparadorDeLinhas = u';';
QString LinhasSeparadas(const QString &texto);
// The lines of an infCpl as the DANFE shows them: each separator a new line ("\r").
QString LinhasDoDanfe(const QString &infCpl);
// Removes ".", "-" and "/".
void RemoverPontuacao(QString &texto);
// `texto` without ".", "-" and "/" (RemoverPontuacao as a value).
QString SemPontuacao(QString texto);
// Accents replaced, then only plain letters, digits, the blank and the plain signs kept.
QString RemoverAcentos(const QString &texto);

// The parts joined as given; with `comDigito` the modulo-11 check digit follows. Throws
// ConversionError when the digit is asked for and the parts hold something other than digits and
// upper-case letters.
QString MontarChaveAcesso(const QString &cUF, const QString &anoMes, const QString &documento, const QString &modelo,
                          const QString &serie, const QString &numero, const QString &tipoEmissao,
                          const QString &codigoNumerico, bool comDigito);

// The check digit of the NF-e access key over `digitos`: weights 2 to 9 from the right, repeating,
// each character worth its code minus that of '0' (the issuer's CNPJ may bring letters A-Z); a
// remainder of 0 or 1 gives "0", else 11 minus the remainder. Throws ConversionError on a
// character other than 0-9 and A-Z.
QString CalcularDigitoModulo11(const QString &digitos);

// Whether `chave` has the form of an access key: 44 characters, the issuer's CNPJ (places 7 to 18)
// digits or upper-case letters, every other place a digit.
bool ChaveAcessoBemFormada(const QString &chave);

// A uniformly drawn integer from 0 to `limite` - 1 (0 when `limite` is below 2). Draws from the
// system's secure source unless a test hands in its own generator.
int NumeroAleatorio(int limite, QRandomGenerator *fonte = nullptr);

// Only the digits 0-9 of a text.
QString SomenteDigitos(const QString &texto);
// A whole number typed in a field; nothing when it is empty or not a number.
std::optional<int> NumeroInteiro(const QString &texto);

// True for the digits 0-9 and the comma.
bool CaracterNumerico(QChar c);
// The characters of `s` for which CaracterNumerico is true.
QString SomenteNumeros(const QString &s);
// Check digits of a CPF, judged on its first 11 digits (fewer are padded with zeros on the right).
// An empty CPF is invalid.
bool ValidarCPF(const QString &s);
// Check digits of a CNPJ, judged on its first 14 digits (fewer are padded with zeros on the right).
// A CNPJ with letters (taken in upper case) is the alphanumeric form: exactly 12 letters or digits
// and 2 digits. An empty CNPJ passes: the register pages check required fields themselves.
bool ValidarCNPJ(const QString &s);
// A CPF or CNPJ as the documents carry it: its digits and letters, the letters in upper case.
QString DocumentoLimpo(const QString &texto);
// Whether a CNPJ, punctuated or not, carries a letter (the form that only layout 4.00 takes).
bool CnpjAlfanumerico(const QString &s);
// `s` without the character `c`; a `c` of other than one character removes nothing.
QString RemoverCaracter(const QString &c, const QString &s);
// `s` without the occurrences of `sub`, found left to right without overlapping.
QString RemoverTexto(const QString &sub, const QString &s);
// The IBGE code of a state abbreviation (exact, case-sensitive); -1 when none matches, and the
// markers -1, -2, -3 of CO, VN, VR.
int CodigoUF(const QString &sigla);

// A text of outside origin as one line of a log or a message: each control character written
// escaped ("\r", "\n", "\t", other ones as "\xNN"; the line and paragraph separators as
// "\u2028", "\u2029"), so it can start no line of its own.
QString escapeControlCharacters(const QString &texto);

// "mmyyyy" of a date, the month text of log files and month folders, whatever the locale.
QString monthText(const QDate &date);
// The date and time of messages and log lines: "dd/mm/yyyy hh:nn:ss", whatever the locale; the
// time is left out at exactly midnight, as the Windows program wrote it.
QString dateTimeText(const QDateTime &moment);
