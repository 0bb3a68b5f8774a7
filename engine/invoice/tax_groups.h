// The table of the tax groups an item's document carries: one row per group of the layout (ICMS00 ..
// ICMS90, the Simples Nacional's ICMSSN101 .. ICMSSN900, IPITrib and IPINT, the four groups of PIS
// and of COFINS, ICMSUFDest), with the situations that write it, its members in the layout's order
// as each layout has them, the columns that keep them and the editor's field of each, and what the
// rules of the editor, the proposals and the totals need to know of it. The editor, the refusals,
// the proposals, the totals, the generation and the import read this table; a group or a member
// added here (with its columns) reaches all of them.
#pragma once

#include "common/layout_version.h"
#include "engine/database/list_queries.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/invoice/tax_group_kinds.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The layouts a member is in, or may be left out of, as bits.
enum LeiautesDoMembro : int { kNenhum = 0, k310 = 1, k400 = 2, kAmbos = 3 };
inline int BitDoLeiaute(Leiaute leiaute) {
    int bit = 1;
    for (const RegistroLeiaute &registro : RegistrosLeiaute()) {
        if (registro.leiaute == leiaute) return bit;
        bit <<= 1;
    }
    return kNenhum;
}

// The parts of a group that go into the document together: the group's own members always; a part
// that some of its members open (`abre`) only where one of them is typed, and then whole.
enum ParteDoGrupo : int { kSempre = 0, kProprio, kFCP, kDiferimento, kST, kFCPST, kDesoneracao, kRetido, kFCPSTRet, kEfetivo };

// How the generation writes a member of a part that goes into the document.
enum class Escrita {
    Exigida,     // the value is required: an empty column stops the generation
    Anulavel,    // as kept; an empty element where nothing is, for the layout check to name
    SeDigitada,  // left out where nothing is typed (empty or zero; a code: none chosen)
};

// Whether typing the member puts its part into the document.
enum class Abre {
    Nao,
    SeDigitado,  // a value not zero to the cent, or a code chosen
    SeGuardado,  // any value kept, zero too
};

// One member of a group.
struct MembroGrupo {
    using Coluna = std::optional<Decimal> ItemPedido::*;
    using Codigo = records::Column<ItemPedido>::Member;
    const char *elemento;              // "vBC"
    int leiautes = kAmbos;             // the layouts whose group has it
    int opcional = kNenhum;            // the layouts in which the group may leave it out
    std::optional<CampoICMS> campo{};  // the ICMS editor's designed field that holds it
    Coluna coluna = nullptr;           // where its value is kept; none for a code
    bool taxa = false;                 // a percentage of a base
    int parte = kSempre;               // the part of the group it goes in with
    // The editor's caption of a member no designed field holds: the editor makes a field of it.
    const char *rotulo = nullptr;
    Escrita escrita = Escrita::Anulavel;
    Abre abre = Abre::Nao;
    // A code: the column that keeps it, written with this many digits; or a text always the same.
    Codigo codigo = static_cast<QString ItemPedido::*>(nullptr);
    int digitos = 0;
    const char *fixo = nullptr;
    // What a code's column keeps where the document leaves the member out (nullptr: nothing).
    const char *ausente = nullptr;
    // Where rows saved before the member had a column of its own keep it: read where no member of
    // the group has its own column filled.
    Coluna antes = nullptr;
    // What a code's column written where it keeps nothing (NULL) stands for; nullptr: nothing.
    const char *seNulo = nullptr;

    bool ehCodigo() const;
};

// When a proposal of the group is worked out.
enum class Quando { Nunca, Sempre, SeDigitado };

// The item's ICMS ST of the group is kept: in MODBCST .. VALOR_ICMSST (and the editor's ICMSSN_
// columns), in the item's own ICMS columns (202, 203), or in the ICMSSN_ columns alone (900).
enum class ColunasST { Nenhuma, Do10, DoProprio, DoSimples };

struct GrupoImposto {
    Tributo tributo;
    const char *nome;        // the group's element: "ICMS60", "PISOutr"
    QStringList situacoes;   // the codes that write it
    QList<MembroGrupo> membros;
    // The group's identity for the code that writes and reads its structure.
    std::optional<GrupoICMS> icms{};
    GrupoIPI ipi = GrupoIPI::Nenhum;
    GrupoContribuicao contribuicao = GrupoContribuicao::Nenhum;
    // Fields the editor shows for the group that the document does not carry (201's own rate that
    // its ST deducts).
    QList<CampoICMS> camposDoEditor{};
    bool icmsProprio = true;   // the item's own ICMS is typed (base mode, base, rate, value)
    bool semBaseICMS = false;  // the editor's ICMS base has no place in the group
    bool opcional = false;     // its own ICMS and ST may be left out, their base modes not required
    ColunasST st = ColunasST::Nenhuma;
    QStringList motivos{};     // the relief's reasons (motDesICMS) the group accepts
    // The proposals: the deferral (vICMSOp, vICMSDif), the Simples Nacional credit, and the ST
    // that deducts the own operation's ICMS at the rate typed (the Simples shows no own ICMS).
    Quando diferimento = Quando::Nunca;
    Quando creditoSN = Quando::Nunca;
    bool stDeduzOperacaoPropria = false;
    // The item is under ICMS-ST (its product needs the CEST): always, where the group's ST part goes
    // into the document, or never.
    Quando sobST = Quando::Nunca;
    // Parts that go into the document only with another (90's FCP and deferral with its own ICMS,
    // its FCP ST with its ST): {part, the part it is inside}.
    QList<std::pair<int, int>> partesDentro{};

    // The member `elemento` in `leiaute`; nullptr where the group has none there.
    const MembroGrupo *membro(const char *elemento, Leiaute leiaute) const;
    // The member's column, in whichever layout it is.
    MembroGrupo::Coluna coluna(const char *elemento) const;
    // The editor's fields of the group in `leiaute`, in the group's order.
    QList<CampoICMS> campos(Leiaute leiaute) const;
    // The members no designed field holds, which the editor shows by the table's caption, in `leiaute`.
    QList<MembroGrupo> membrosDaTabela(Leiaute leiaute) const;
    // The members of the group in `leiaute`, in the layout's order.
    QList<MembroGrupo> membrosNoLeiaute(Leiaute leiaute) const;
    // The member that keeps the item's situation code (CST or CSOSN).
    const MembroGrupo *membroDaSituacao() const;
};

// Every group, ICMS first.
const QList<GrupoImposto> &GruposImposto();
// The group that the tax's situation writes (blanks around it ignored; PIS and COFINS with a zero
// on the left of a single digit); nullptr for none.
const GrupoImposto *GrupoDaSituacao(Tributo tributo, const QString &situacao);
// The group named `nome` ("ICMS40"); nullptr where the table has none.
const GrupoImposto *GrupoDeNome(const QString &nome);
// The codes of `situacoes` as a message lists them: numerically, the last after "e"; with
// `intervalos` three or more in a row as a range ("01 a 05").
QString ListaDeSituacoes(QStringList situacoes, bool intervalos);
// The situations of the tax's groups (ICMS: those of the regime's groups, `simples` the CSOSN).
QStringList SituacoesDoTributo(Tributo tributo, std::optional<bool> simples = std::nullopt);

// The text of a code member's column ("" for NULL, a number's digits).
QString TextoDoCodigo(const ItemPedido &item, const MembroGrupo::Codigo &codigo);
// The column `membro`'s value is kept in for `item`: its own, or where rows saved before it had one
// keep it.
MembroGrupo::Coluna ColunaDoItem(const GrupoImposto &grupo, const MembroGrupo &membro, const ItemPedido &item);
// Whether the part `parte` of the group goes into the document of `item` in `leiaute`.
bool ParteNoDocumento(const GrupoImposto &grupo, int parte, const ItemPedido &item, Leiaute leiaute);

// For tests: the table replaced by another while the object lives.
class GruposImpostoSubstituidos {
public:
    explicit GruposImpostoSubstituidos(QList<GrupoImposto> grupos);
    ~GruposImpostoSubstituidos();
    GruposImpostoSubstituidos(const GruposImpostoSubstituidos &) = delete;
    GruposImpostoSubstituidos &operator=(const GruposImpostoSubstituidos &) = delete;

private:
    QList<GrupoImposto> grupos_;
    const QList<GrupoImposto> *anterior_;
};

// The groups of the reform's IBS and CBS (Lei Complementar 214/2025; layout 4.00 alone): the item's
// imposto/IBSCBS (type TTribNFe of DFeTiposBasicos_v1.00.xsd) with its inner groups, and the totals'
// IBSCBSTot (TIBSCBSMonoTot), each named by its path from the root ("IBSCBS/gIBSCBS/gIBSUF"), its
// members in the schema's order. The generation writes them, the import reads them and the totals
// sum them from here.
enum class FormaIBSCBS {
    Grupo,   // an inner group, by the path of its row
    Codigo,  // a code kept in a column, of fixed digits
    Valor,   // an amount: the sum of the item's `parcelas` (two decimals); zero where it has none
    Taxa,    // a rate kept in a column (four decimals)
};
// When an inner group goes into the document: always, where the item's situation has the rates and
// values of gIBSCBS (the table's `tributacao`), where it reduces the rates (`reducao`), or where it
// defers the tax (`diferimento`: gDif).
enum class QuandoIBSCBS { Sempre, Tributacao, Reducao, Diferimento };

struct MembroIBSCBS {
    const char *elemento;
    FormaIBSCBS forma;
    QuandoIBSCBS quando = QuandoIBSCBS::Sempre;  // of a group
    QString ItemPedido::*codigo = nullptr;        // of a code
    int digitos = 0;
    QList<MembroGrupo::Coluna> parcelas{};        // of an amount; the one column of a rate
};

struct GrupoIBSCBS {
    const char *caminho;
    QList<MembroIBSCBS> membros;
};

// The item's groups, root ("IBSCBS") first; the totals' ("IBSCBSTot") likewise.
const QList<GrupoIBSCBS> &GruposIBSCBS();
const QList<GrupoIBSCBS> &GruposIBSCBSTot();
// The row of `caminho` in either table; nullptr where neither has it.
const GrupoIBSCBS *GrupoIBSCBSDoCaminho(const QString &caminho);
// The column a member's value is kept in, where it is one column alone (a rate, an amount of one
// part); nullptr for a sum or a value the program keeps none of (returns, credits).
MembroGrupo::Coluna ColunaDoMembro(const MembroIBSCBS &membro);
