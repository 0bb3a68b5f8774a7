// The text routines every value passes before it enters an NF-e document, the access key and its
// check digit, and the random numbers of the program.
#pragma once

#include <QChar>
#include <QString>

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
void RemoverPontuacao(QString &texto);
// Accents replaced, then only plain letters, digits, the blank and the plain signs kept.
QString RemoverAcentos(const QString &texto);

// The parts joined as given; with `comDigito` the modulo-11 check digit follows. Throws
// ConversionError when the digit is asked for and the parts hold something other than digits.
QString MontarChaveAcesso(const QString &cUF, const QString &anoMes, const QString &documento, const QString &modelo,
                          const QString &serie, const QString &numero, const QString &tipoEmissao,
                          const QString &codigoNumerico, bool comDigito);

// The check digit of the NF-e access key over `digitos`: weights 2 to 9 from the right, repeating;
// a remainder of 0 or 1 gives "0", else 11 minus the remainder. Throws ConversionError on a
// character other than 0-9.
QString CalcularDigitoModulo11(const QString &digitos);

// A uniformly drawn integer from 0 to `limite` - 1 (0 when `limite` is below 2). Draws from the
// system's secure source unless a test hands in its own generator.
int NumeroAleatorio(int limite, QRandomGenerator *fonte = nullptr);
